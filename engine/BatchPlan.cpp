/*
 * The pace halves, never below 2, when a batch overran Target. It doubles, up to MaxBlocks, when a
 * full-pace batch took under half of Target. A byte budget from freeBytes caps every batch.
 */
#include "BatchPlan.h"

#include "RunSettings.h"

#include <algorithm>
#include <utility>

BatchPlan::BatchPlan(std::function<std::int64_t()> freeBytes) : freeBytes_(std::move(freeBytes)) {}

std::int64_t BatchPlan::next(std::int64_t blocksLeft) {
    if (nearEnd_) {
        return 1;
    }
    // With pace 64, free space is asked again once fewer than 32768 granted bytes remain.
    if (grantedBytes_ < paceBlocks_ * BlockBytes) {
        // A -1 from freeBytes makes the grant negative, so unknown free space counts as near the
        // end.
        grantedBytes_ = freeBytes_() - EndMarginBytes;
        // Once the end is near, it stays near for this file: free space only shrinks as we write.
        nearEnd_ = grantedBytes_ < 2 * BlockBytes;
    }
    const std::int64_t count = std::min({paceBlocks_, blocksLeft, grantedBytes_ / BlockBytes});
    return std::max<std::int64_t>(count, 1);
}

void BatchPlan::done(std::int64_t count, Clock::duration elapsed) {
    grantedBytes_ -= count * BlockBytes;
    if (elapsed > Target) {
        paceBlocks_ = std::max<std::int64_t>(paceBlocks_ / 2, 2);
    } else if (elapsed < Target / 2 && count == paceBlocks_) {
        paceBlocks_ = std::min(paceBlocks_ * 2, MaxBlocks);
    }
}
