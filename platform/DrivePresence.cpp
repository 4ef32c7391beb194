/*
 * Decides whether a drive can still take writes by three checks. Its mount path must still open
 * onto the same device number and a writable file system. The mount table's line for that path and
 * device must carry no read-only option. The block device must still answer a read.
 * mountLineReadOnly also judges a single mountinfo line on its own.
 */
#include "DrivePresence.h"

#include "MountInfo.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// Splits on single spaces and drops empty fields, so runs of spaces make no empty parts.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            result.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

// Loops up to start equal to size so that a trailing empty option is still compared; "rw,ro"
// matches "ro", but "errors=remount-ro" does not.
bool hasOption(std::string_view options, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        if (options.substr(start, end - start) == wanted) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The mountinfo line of the file system mounted at path with that device number; empty if none.
std::string mountLineOf(const std::string& path, std::uint64_t deviceId) {
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    while (std::getline(file, line)) {
        const std::vector<std::string_view> parts = fields(line);
        // Counting from 0, field 4 is the escaped mount point and field 2 is major:minor.
        if (parts.size() < 5 || decodeMountField(parts[4]) != path) {
            continue;
        }
        const std::size_t colon = parts[2].find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto major =
            std::strtoul(std::string(parts[2].substr(0, colon)).c_str(), nullptr, 10);
        const auto minor =
            std::strtoul(std::string(parts[2].substr(colon + 1)).c_str(), nullptr, 10);
        // Stacked mounts can share a path; the device number picks the one the drive was read
        // from.
        if (::makedev(static_cast<unsigned int>(major), static_cast<unsigned int>(minor)) ==
            deviceId) {
            return line;
        }
    }
    return {};
}

bool rootOnDrive(const Drive& drive) {
    const int fd = ::open(drive.mountPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    struct statvfs volume {};
    // Opening the root itself checks that the path still leads to the drive's file system and that
    // it is not mounted read-only.
    const bool same = ::fstat(fd, &info) == 0 &&
                      static_cast<std::uint64_t>(info.st_dev) == drive.deviceId &&
                      ::fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) == 0;
    ::close(fd);
    return same;
}

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

// A block device that was unplugged is gone from /dev, or fails a read of its first sector. A
// device this process may not open gives no answer, and counts as there.
bool deviceAnswers(const std::string& source) {
    if (!source.starts_with("/dev/")) {
        return true;
    }
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        // Only a missing node means the device is gone; other stat failures count as there.
        return errno != ENOENT;
    }
    if (!S_ISBLK(info.st_mode)) {
        return true;
    }
    const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        // These errors mean there is no device or medium behind the node; others, such as EACCES,
        // leave the answer as yes.
        return errno != ENXIO && errno != ENODEV && errno != ENOMEDIUM;
    }
    constexpr std::size_t Sector = 4096;
    void* memory = nullptr;
    bool answers = true;
    // O_DIRECT needs an aligned buffer; when none can be had, the device counts as answering.
    if (::posix_memalign(&memory, Sector, Sector) == 0) {
        const std::unique_ptr<void, FreeDeleter> buffer(memory);
        // O_DIRECT reports an alignment it does not accept as EINVAL, so that error still counts
        // as an answer.
        answers = ::pread(fd, memory, Sector, 0) >= 0 || errno == EINVAL;
    }
    ::close(fd);
    return answers;
}

} // namespace

bool mountLineReadOnly(std::string_view line) {
    const std::vector<std::string_view> parts = fields(line);
    if (parts.size() < 6) {
        return true;
    }
    // Optional fields run from index 6 to the lone "-"; the super options are the third field
    // after it, as in "- ext4 /dev/sda1 rw,errors=remount-ro".
    std::size_t dash = 6;
    while (dash < parts.size() && parts[dash] != "-") {
        ++dash;
    }
    const std::string_view mountOptions = parts[5];
    const std::string_view superOptions = dash + 3 < parts.size() ? parts[dash + 3] : "";
    return hasOption(mountOptions, "ro") || hasOption(superOptions, "ro") ||
           hasOption(superOptions, "emergency_ro") || hasOption(superOptions, "shutdown");
}

bool driveTakesWrites(const Drive& drive) {
    if (!rootOnDrive(drive)) {
        return false;
    }
    const std::string line = mountLineOf(drive.mountPath, drive.deviceId);
    // An empty line means no mount matches both the path and the device any more.
    return !line.empty() && !mountLineReadOnly(line) && deviceAnswers(drive.source);
}
