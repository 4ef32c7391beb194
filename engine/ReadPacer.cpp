#include "ReadPacer.h"

void ReadPacer::done(std::int64_t count, Clock::duration elapsed) {
    if (elapsed > Target) {
        blocks_ = std::max(MinBlocks, blocks_ / 2);
    } else if (2 * count >= blocks_ && elapsed * blocks_ < Target / 2 * count) {
        // A read of half the size or more, cut short to end where a full one would, still
        // tells how long a full one takes; a short last read says nothing.
        blocks_ = std::min(MaxBlocks, blocks_ * 2);
    }
}
