#include "ReadPacer.h"

void ReadPacer::done(std::int64_t count, Clock::duration elapsed) {
    if (elapsed > Target) {
        blocks_ = std::max(MinBlocks, blocks_ / 2);
    } else if (count == blocks_ && elapsed < Target / 2) {
        // Only a read of the full size says that a larger one would still be quick.
        blocks_ = std::min(MaxBlocks, blocks_ * 2);
    }
}
