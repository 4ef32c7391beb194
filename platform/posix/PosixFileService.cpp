#include "PosixFileService.h"

#include "platform/SystemFileService.h"

#include "ErrnoMap.h"
#include "PosixReservedFiles.h"
#include "PosixTestFile.h"
#include "ReserveWays.h"
#include "engine/ResultCodes.h"
#include "platform/FilesSampleReservation.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// An open folder descriptor, closed on every way out.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool onDevice(int fd, std::uint64_t deviceId) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == deviceId;
}

enum class VolumeQuery { Free, Writable, Size };

// The ext file systems keep blocks that root may write; elsewhere f_bfree may count what no file
// can take (btrfs counts raw space of every copy).
bool keepsBlocksForRoot(const Drive& drive) {
    return drive.fileSystem == "ext2" || drive.fileSystem == "ext3" || drive.fileSystem == "ext4";
}

// The clusters ext4 keeps for itself, which not even root may write (reserved_clusters in its
// sysfs folder, named after the device); nullopt when they cannot be read.
std::optional<std::uint64_t> clustersKeptByExt4(const Drive& drive) {
    std::error_code error;
    const std::filesystem::path device = std::filesystem::canonical(drive.source, error);
    if (error) {
        return std::nullopt;
    }
    std::ifstream file("/sys/fs/ext4/" + device.filename().string() + "/reserved_clusters");
    std::uint64_t clusters = 0;
    if (!(file >> clusters)) {
        return std::nullopt;
    }
    return clusters;
}

// Root may write the blocks an ext file system keeps for it, but not the clusters it keeps for
// itself: f_bfree counts both, f_bavail neither. Where the latter are not known, f_bavail.
std::uint64_t rootWritableBlocks(const struct statvfs& info, const Drive& drive) {
    const std::optional<std::uint64_t> kept = clustersKeptByExt4(drive);
    if (!kept) {
        return info.f_bavail;
    }
    return std::max<std::uint64_t>(info.f_bavail, info.f_bfree > *kept ? info.f_bfree - *kept : 0);
}

std::uint64_t blocksOf(const struct statvfs& info, VolumeQuery query, const Drive& drive) {
    switch (query) {
    case VolumeQuery::Free:
        return info.f_bavail;
    case VolumeQuery::Writable:
        return ::geteuid() == 0 && keepsBlocksForRoot(drive) ? rootWritableBlocks(info, drive)
                                                             : info.f_bavail;
    case VolumeQuery::Size:
        break;
    }
    return info.f_blocks;
}

// The query runs on the opened mount root, so the file system checked is the one measured.
std::int64_t queryVolume(const Drive* drive, VolumeQuery query) {
    if (drive == nullptr) {
        return -1;
    }
    const FolderHandle root(drive->mountPath);
    struct statvfs info {};
    if (root.fd() < 0 || !onDevice(root.fd(), drive->deviceId) ||
        ::fstatvfs(root.fd(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(blocksOf(info, query, *drive) * info.f_frsize);
}

} // namespace

std::int64_t PosixFileService::DiskFree(int driveNum) {
    return queryVolume(driveOfNumber(driveNum), VolumeQuery::Free);
}

std::int64_t PosixFileService::writableBytes(int driveNum) {
    return queryVolume(driveOfNumber(driveNum), VolumeQuery::Writable);
}

std::int64_t PosixFileService::DiskSize(int driveNum) {
    return queryVolume(driveOfNumber(driveNum), VolumeQuery::Size);
}

// The file is made relative to its folder opened beforehand, and both are checked to be on the
// drive: when the medium has gone, the path leads to the disk underneath, which must stay clean.
CreateResult PosixFileService::create(char driveLetter, const std::string& path) {
    const Drive* drive = table().find(driveLetter);
    const std::size_t slash = path.find_last_of('/');
    if (drive == nullptr || slash == std::string::npos) {
        return {ResultCode::NotReady, nullptr};
    }
    const FolderHandle folder(slash == 0 ? "/" : path.substr(0, slash));
    if (folder.fd() < 0) {
        return {resultCodeFromErrno(errno), nullptr};
    }
    if (!onDevice(folder.fd(), drive->deviceId)) {
        return {ResultCode::NotReady, nullptr};
    }
    const std::string leaf = path.substr(slash + 1);
    const int fd = ::openat(folder.fd(), leaf.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        return {resultCodeFromErrno(errno), nullptr};
    }
    if (!onDevice(fd, drive->deviceId)) {
        ::unlinkat(folder.fd(), leaf.c_str(), 0);
        ::close(fd);
        return {ResultCode::NotReady, nullptr};
    }
    return {ResultCode::Success, std::make_unique<PosixTestFile>(fd, cachedDeviceOf(*drive))};
}

ReserveResult PosixFileService::reserveSamples(char driveLetter,
                                               const std::function<std::string(int)>& leafName,
                                               int samples) {
    const Drive* drive = table().find(driveLetter);
    if (drive == nullptr) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    return reserveDriveSamples<PosixReservedFiles>(*drive, drive->mountPath, rootPath(driveLetter),
                                                   samples, drive->mountPath, drive->deviceId,
                                                   leafName);
}

bool readBackBypassesCache(const Drive& drive) {
    return PosixTestFile::deviceCacheDroppable(PosixFileService::cachedDeviceOf(drive));
}

std::string PosixFileService::cachedDeviceOf(const Drive& drive) {
    const bool fuseOnDevice =
        drive.fileSystem.starts_with("fuseblk") && drive.source.starts_with("/dev/");
    return fuseOnDevice ? drive.source : std::string();
}
