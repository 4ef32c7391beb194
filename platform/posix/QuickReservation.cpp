/*
 * Picks how a quick check may reserve a drive's free space without writing it, based on the file
 * system and the kernel release. ext4 uses extents, and vfat and exFAT (from 6.8) use an
 * interleaved sample space whose gaps are kept by size or by truncation. Other file systems get no
 * way, only a reason text. Volume figures come from statvfs on the mount path and from the block
 * device's size in sysfs.
 */
#include "platform/QuickReservation.h"
#include "PosixReservedFiles.h"
#include "ReserveWays.h"

#include "ExtentReservation.h"
#include "InterleavedSampleSpace.h"
#include "engine/ResultCodes.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>

namespace {

// (major, minor) of a release such as "6.12.48-amd64"; (0, 0) when it does not start so.
std::pair<int, int> versionOf(std::string_view release) {
    int major = 0;
    int minor = 0;
    const char* end = release.data() + release.size();
    // For example, "6.12.48-amd64" gives 6, then 12 stopping at the next dot, while "6" alone or
    // "v6.1" give (0, 0).
    const auto [dot, error] = std::from_chars(release.data(), end, major);
    if (error != std::errc{} || dot == end || *dot != '.' ||
        std::from_chars(dot + 1, end, minor).ec != std::errc{}) {
        return {0, 0};
    }
    return {major, minor};
}

std::int64_t deviceBytesOf(const std::string& source) {
    struct stat device {};
    if (::stat(source.c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) {
        return -1;
    }
    std::ifstream size("/sys/dev/block/" + std::to_string(major(device.st_rdev)) + ":" +
                       std::to_string(minor(device.st_rdev)) + "/size");
    std::int64_t sectors = -1;
    // The sysfs size counts 512-byte sectors; the result is -1 when the source is no block device
    // or the file cannot be read.
    return size >> sectors ? sectors * 512 : -1;
}

} // namespace

ReserveChoice reserveWayFor(std::string_view fileSystem, std::string_view kernelRelease) {
    if (fileSystem == "ext4") {
        return {ReserveWay::Extents, {}};
    }
    if (fileSystem == "vfat") {
        return {ReserveWay::KeepSizeGaps, {}};
    }
    if (fileSystem == "exfat") {
        // A release that cannot be parsed compares as (0, 0), so it is refused like an old kernel.
        if (versionOf(kernelRelease) >= std::pair{6, 8}) {
            return {ReserveWay::TruncateGaps, {}};
        }
        return {std::nullopt, "exFAT on Linux before 6.8 (this is " + std::string(kernelRelease) +
                                  ") writes zeros over the space it reserves"};
    }
    if (fileSystem.starts_with("fuse")) {
        return {std::nullopt, "a FUSE file system (" + std::string(fileSystem) +
                                  ") cannot reserve space without writing it"};
    }
    return {std::nullopt, "the quick check cannot reserve space without writing it on " +
                              std::string(fileSystem) +
                              "; it knows how to on ext4, FAT32 (vfat) and exFAT"};
}

std::string kernelRelease() {
    utsname name{};
    // The result is empty when uname fails, which for exFAT reads as a release before 6.8.
    return ::uname(&name) == 0 ? name.release : "";
}

ReserveChoice reserveWayOn(const Drive& drive) {
    return reserveWayFor(drive.fileSystem, kernelRelease());
}

std::optional<VolumeBytes> volumeBytesOf(const std::string& mountPath, const std::string& source) {
    struct statvfs info {};
    if (::statvfs(mountPath.c_str(), &info) != 0) {
        return std::nullopt;
    }
    VolumeBytes bytes;
    const auto unit = static_cast<std::int64_t>(info.f_frsize);
    bytes.free = static_cast<std::int64_t>(info.f_bavail) * unit;
    bytes.total = static_cast<std::int64_t>(info.f_blocks) * unit;
    // f_bsize serves as the cluster size, at least 512 bytes.
    bytes.cluster = std::max<std::int64_t>(static_cast<std::int64_t>(info.f_bsize), 512);
    bytes.claimed = deviceBytesOf(source);
    // The device cannot be smaller than the volume, so an unknown size (-1) or a smaller one is
    // raised to the total.
    if (bytes.claimed < bytes.total) {
        bytes.claimed = bytes.total;
    }
    return bytes;
}

int reserveSampleSpace(ReserveWay way, PosixReservedFiles& files, const VolumeBytes& volume,
                       int samples, std::unique_ptr<SampleSpace>& space) {
    const std::int64_t push = cachePushBytes(volume.free);
    const std::int64_t reserve = volume.free - reserveHeadroom(volume.free);
    // Each sample needs two clusters; for example, 1000 samples of 4096-byte clusters need 8192000
    // bytes after headroom.
    if (reserve < static_cast<std::int64_t>(samples) * volume.cluster * 2) {
        return ResultCode::DiskFull;
    }
    if (way == ReserveWay::Extents) {
        std::unique_ptr<SampleSpace> extents;
        const int code = reserveExtentSpace(files, reserve, push, extents);
        space = std::move(extents);
        return code;
    }
    InterleavedSampleSpace::Layout layout;
    layout.reserve = way == ReserveWay::KeepSizeGaps ? GapReserve::KeepSize : GapReserve::Truncate;
    // The push bytes come out of the reserve, so the gaps and the push together stay within it.
    layout.reserveBytes = reserve - push;
    layout.pushBytes = push;
    layout.clusterBytes = volume.cluster;
    // Below a sample lie the file system's own structures and the files already there.
    layout.slack = volume.claimed - volume.free;
    std::unique_ptr<InterleavedSampleSpace> interleaved;
    const int code = InterleavedSampleSpace::make(files, layout, interleaved);
    space = std::move(interleaved);
    return code;
}
