#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

// Sizes the reads that read test files back from the medium, in 512-byte blocks, so that each
// takes about Target: a stop is heard between two reads within a fraction of a second on a slow
// drive, and a fast drive is read in large pieces. A read ends where one of its size would from
// the file's start, so that each read is timed over a stretch of its own: one that straddles a
// slow and a fast stretch would tell neither.
class ReadPacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t MinBlocks = 16;   // 8 KiB
    static constexpr std::int64_t MaxBlocks = 8192; // 4 MiB
    static constexpr Clock::duration Target = std::chrono::milliseconds(50);

    explicit ReadPacer(std::int64_t firstBlocks = 128) : blocks_(firstBlocks) {}

    // Blocks for the next read from block first on, at most blocksLeft.
    std::int64_t next(std::int64_t first, std::int64_t blocksLeft) const {
        return std::min(blocks_ - first % blocks_, blocksLeft);
    }
    // A read of count blocks took elapsed.
    void done(std::int64_t count, Clock::duration elapsed);

private:
    std::int64_t blocks_;
};
