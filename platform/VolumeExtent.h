#pragma once

#include <cstdint>

// A stretch of a file and where it lies on its volume, in bytes.
struct VolumeExtent {
    std::int64_t logical = 0;
    std::int64_t physical = 0;
    std::int64_t length = 0;
    friend bool operator==(const VolumeExtent&, const VolumeExtent&) = default;
};
