#pragma once

#include <cstdint>

// What the read-back found, in bytes.
struct CapacityFigures {
    std::int64_t goodBytes = 0;    // sectors that hold their own data
    std::int64_t lostBytes = 0;    // changed, overwritten, corrupted and unreadable sectors
    std::int64_t usedBefore = -1;  // in use on the drive before the run; -1 when unknown
    bool overwrittenFound = false; // some sector holds another sector's data
    bool readBackDone = false;     // every written file was read back to its end
};
