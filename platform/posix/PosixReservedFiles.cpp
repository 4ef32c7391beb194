/*
 * Makes and removes a quick check's files relative to one root folder opened up front, so a
 * different medium mounted under the path cannot receive them. create checks that the folder still
 * sits on the drive's device and tries fresh names with O_EXCL until one is new. It records each
 * file's name, descriptor and inode. removeAll closes every recorded file and unlinks its name
 * only while that name still leads to the recorded inode.
 */
#include "PosixReservedFiles.h"

#include "ErrnoMap.h"
#include "engine/ResultCodes.h"
#include "engine/TestFileName.h"
#include "platform/MadeFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names tried before giving up: enough for every file of a check on a drive full of old ones.
constexpr int MaxAttempts = 100000;

} // namespace

PosixReservedFiles::PosixReservedFiles(const std::string& rootPath, std::uint64_t deviceId,
                                       std::function<std::string(int)> leafName)
    : folder_(::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), deviceId_(deviceId),
      leafName_(std::move(leafName)) {}

PosixReservedFiles::~PosixReservedFiles() {
    // The destructor runs this, so files are removed even when the caller never calls removeAll.
    removeAll();
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

int PosixReservedFiles::create(int& fd) {
    // folder_ is -1 when the constructor could not open the root.
    if (folder_ < 0) {
        return ResultCode::NotReady;
    }
    struct stat folder {};
    if (::fstat(folder_, &folder) != 0 || folder.st_dev != deviceId_) {
        return ResultCode::NotReady;
    }
    std::string name;
    const int code = createUnderFreeName(attempt_, MaxAttempts, [&](int n) {
        name = leafName_(n);
        // A slash would let the name reach outside the opened folder, so such names are refused
        // before any open.
        if (name.empty() || name.find('/') != std::string::npos) {
            return ResultCode::InvalidFilename;
        }
        // With O_EXCL, an existing name, whether a link or a file, fails instead of being opened
        // or replaced.
        fd = ::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW,
                      0666);
        return fd >= 0 ? ResultCode::Success : resultCodeFromErrno(errno);
    });
    if (code == ResultCode::Success) {
        struct stat file {};
        ::fstat(fd, &file);
        made_.push_back({name, fd, static_cast<std::uint64_t>(file.st_ino)});
    }
    return code;
}

// The name is removed only while it still leads to the file made under it.
int PosixReservedFiles::removeOne(const Made& made) const {
    struct stat now {};
    if (::fstatat(folder_, made.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return resultCodeFromErrno(errno);
    }
    // The same inode number on another device is a different file, so both the inode and the
    // device must match.
    if (static_cast<std::uint64_t>(now.st_ino) != made.inode || now.st_dev != deviceId_) {
        return ResultCode::FileNotFound;
    }
    return ::unlinkat(folder_, made.name.c_str(), 0) == 0 ? ResultCode::Success
                                                          : resultCodeFromErrno(errno);
}

int PosixReservedFiles::removeAll() {
    return removeEach(
        made_, [this](const Made& made) { return removeOne(made); },
        [](const Made& made) {
            return ::close(made.fd) == 0 ? ResultCode::Success : resultCodeFromErrno(errno);
        });
}

std::vector<std::string> PosixReservedFiles::names() const {
    return namesOf(made_);
}
