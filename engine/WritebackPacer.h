#pragma once

#include "FileService.h"

#include <cstdint>

// Keeps a test file's unwritten data small, so that the run moves at the drive's pace and the
// flush before the verification is short: as the written end passes each step, the finished step
// is sent to the medium, and the run waits for the step Lag bytes back. Offsets are in bytes.
class WritebackPacer {
public:
    static constexpr std::int64_t Step = 256 * 1024;
    static constexpr std::int64_t Lag = 4 * 1024 * 1024;

    explicit WritebackPacer(TestFile& file) : file_(file) {}

    // The file holds data up to end; 0, or the code of a writeback that failed meanwhile.
    int written(std::int64_t end);
    // Whether written(end) has a step to send: its calls can wait while a slow drive's queue is
    // full, and on ext4 a step's start also places the step on the drive, so it is sent whole
    // and at once.
    bool due(std::int64_t end) const { return end - started_ >= Step; }
    // Flushes a little more of the file up to end, waiting for one step at most; false once all
    // of it is on the medium.
    bool flushStep(std::int64_t end);
    // The code of the first writeback that failed, 0 if none did.
    int firstFailure() const { return firstFailure_; }

private:
    int wait(std::int64_t size);

    TestFile& file_;
    std::int64_t started_ = 0; // bytes sent to the medium
    std::int64_t waited_ = 0;  // bytes known to be on the medium
    int firstFailure_ = 0;
};
