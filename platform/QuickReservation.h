#pragma once

#include "DriveTable.h"
#include "engine/SampleSpace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// How a file system reserves its free space without writing it, where it can.
enum class ReserveWay {
    Extents,      // fallocate, and FIEMAP tells the device offsets (ext4); on Windows
                  // SetFileValidData, and FSCTL_GET_RETRIEVAL_POINTERS tells the volume offsets
    KeepSizeGaps, // fallocate beyond a file's size, in rising allocation order (vfat)
    TruncateGaps, // ftruncate, in rising allocation order (exfat since Linux 6.8)
};

struct ReserveChoice {
    std::optional<ReserveWay> way;
    std::string refusal; // why not, for the user, when way is empty
};

// The way for drive, as its system answers when asked without writing anything.
ReserveChoice reserveWayOn(const Drive& drive);

// What the volume holds, in bytes.
struct VolumeBytes {
    std::int64_t free = 0;  // to the user
    std::int64_t total = 0; // the file system's data area
    std::int64_t cluster = 0;
    std::int64_t claimed = 0; // the block device's size, else total
};

// The figures of the volume at mountPath, whose block device is source; nullopt when they
// cannot be read.
std::optional<VolumeBytes> volumeBytesOf(const std::string& mountPath, const std::string& source);

// The bytes written to push a drive's own cache out: 64 MiB, less on a small volume.
std::int64_t cachePushBytes(std::int64_t freeBytes);

// The free bytes left unreserved for the file system's own growth while the samples are
// written: directory entries, and the extent records a sample written into reserved space may
// split off.
std::int64_t reserveHeadroom(std::int64_t freeBytes);
