#pragma once

#include "FileService.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

// Keeps a test file's unwritten data small, so that the run moves at the drive's pace and the
// flush before the verification is short: as the written end passes each step, the finished step
// is sent to the medium, and the run waits for the step Lag bytes back. Offsets are in bytes.
class WritebackPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t Step = 256 * 1024;
    static constexpr std::int64_t Lag = 4 * 1024 * 1024;

    // A range known to be on the medium, and when the wait for it ended.
    struct Landed {
        std::int64_t offset = 0;
        std::int64_t bytes = 0;
        Clock::time_point at{};
    };

    explicit WritebackPacer(TestFile& file, std::function<Clock::time_point()> clock = Clock::now)
        : file_(file), clock_(std::move(clock)) {}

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
    // The ranges that reached the medium since the last call, in order; a range whose writeback
    // failed is not among them. Not to be called while written() or flushStep() runs.
    std::vector<Landed> takeLanded();

private:
    int wait(std::int64_t size);

    TestFile& file_;
    std::function<Clock::time_point()> clock_;
    std::int64_t started_ = 0; // bytes sent to the medium
    std::int64_t waited_ = 0;  // bytes known to be on the medium
    int firstFailure_ = 0;
    std::vector<Landed> landed_;
};
