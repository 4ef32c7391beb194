#pragma once

#include "BatchCycle.h"

#include <chrono>
#include <cstdint>
#include <functional>

// Decides how many 512-byte blocks the cycle's next step takes at once. A batch is sized to take
// about Target, so that a slow drive still lets the window handle events many times a second, and
// the last part of the volume's free space is left to the block-by-block cycle, which finds where
// a full volume ends. The free space is asked for only once the bytes granted so far are used up.
class BatchPlan {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t MaxBlocks = BatchCycle::MaxBlocks;
    static constexpr std::int64_t EndMarginBytes = 1024 * 1024;
    static constexpr Clock::duration Target = std::chrono::milliseconds(10);

    // freeBytes gives the volume's free bytes now, -1 when it cannot tell.
    explicit BatchPlan(std::function<std::int64_t()> freeBytes);

    // Blocks for the next step, at least 1 and at most blocksLeft; 1 means block by block.
    std::int64_t next(std::int64_t blocksLeft);
    // The batch of count blocks took elapsed, its fallback to single blocks included.
    void done(std::int64_t count, Clock::duration elapsed);

private:
    std::function<std::int64_t()> freeBytes_;
    std::int64_t paceBlocks_ = 64;
    std::int64_t grantedBytes_ = 0;
    bool nearEnd_ = false;
};
