#pragma once

#include "SampleSpace.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ReservedFiles;

// How a file system reserves its free space without writing it, where it can. Windows has none
// yet: reserveWayFor and kernelRelease are all it builds of this.
enum class ReserveWay {
    Extents,      // fallocate, and FIEMAP tells the device offsets (ext4)
    KeepSizeGaps, // fallocate beyond a file's size, in rising allocation order (vfat)
    TruncateGaps, // ftruncate, in rising allocation order (exfat since Linux 6.8)
};

struct ReserveChoice {
    std::optional<ReserveWay> way;
    std::string refusal; // why not, for the user, when way is empty
};

// The way for a file system type as the mount table names it, on the kernel of that release
// ("6.12.48-amd64").
ReserveChoice reserveWayFor(std::string_view fileSystem, std::string_view kernelRelease);

// The running kernel's release.
std::string kernelRelease();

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

// Reserves the free space of the volume the files go to, the way given, for samples samples;
// a result code when it cannot.
int reserveSampleSpace(ReserveWay way, ReservedFiles& files, const VolumeBytes& volume, int samples,
                       std::unique_ptr<SampleSpace>& space);
