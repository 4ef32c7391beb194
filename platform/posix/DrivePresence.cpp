#include "platform/DrivePresence.h"

#include "MountInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// The mount table's entry of the file system mounted at path with that device number.
std::optional<MountEntry> mountOf(const std::string& path, std::uint64_t deviceId) {
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    for (MountEntry& entry : parseMountInfo(text.str())) {
        if (entry.mountPath == path && entry.deviceId == deviceId) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

bool rootOnDrive(const Drive& drive) {
    const int fd = ::open(drive.mountPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    struct statvfs volume {};
    const bool same = ::fstat(fd, &info) == 0 &&
                      static_cast<std::uint64_t>(info.st_dev) == drive.deviceId &&
                      ::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) == 0;
    ::close(fd);
    return same;
}

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

constexpr std::size_t Sector = 4096;

// A direct read first writes back what the system's cache holds dirty for the device, and fails
// with that write-back's error, which it reports once: on a device that refuses writes but still
// reads, the first read can fail where the second succeeds.
bool firstSectorReads(int fd) {
    void* memory = nullptr;
    if (::posix_memalign(&memory, Sector, Sector) != 0) {
        return true;
    }
    const std::unique_ptr<void, FreeDeleter> buffer(memory);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::pread(fd, memory, Sector, 0) >= 0 || errno == EINVAL) {
            return true;
        }
    }
    return false;
}

// A block device that was unplugged is gone from /dev, or fails a read of its first sector. A
// device this process may not open gives no answer, and counts as there.
bool deviceAnswers(const std::string& source) {
    if (!source.starts_with("/dev/")) {
        return true;
    }
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        return errno != ENOENT;
    }
    if (!S_ISBLK(info.st_mode)) {
        return true;
    }
    const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        return errno != ENXIO && errno != ENODEV && errno != ENOMEDIUM;
    }
    const bool answers = firstSectorReads(fd);
    ::close(fd);
    return answers;
}

} // namespace

bool driveTakesWrites(const Drive& drive) {
    if (!rootOnDrive(drive)) {
        return false;
    }
    const std::optional<MountEntry> mount = mountOf(drive.mountPath, drive.deviceId);
    return mount && !mountedReadOnly(*mount) && deviceAnswers(drive.source);
}
