#include "platform/DriveLocks.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// A locked lock file, unlocked and closed when destroyed.
class FileHold : public DriveHold {
public:
    explicit FileHold(int fd) : fd_(fd) {}
    ~FileHold() override { ::close(fd_); }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

private:
    int fd_;
};

// /run/lock is shared by every user, so that a run as root and one in a user's window exclude
// each other too; the user's runtime folder and /tmp serve where it is missing or closed.
std::vector<std::string> lockFolders() {
    std::vector<std::string> folders{"/run/lock"};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        const std::string folder = std::string(runtime) + "/orvalin";
        ::mkdir(folder.c_str(), 0700);
        folders.push_back(folder);
    }
    folders.push_back("/tmp");
    return folders;
}

// Opens the lock file for reading and writing, made for every user to lock; -1 when it cannot be.
int openLockFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    // Made afresh without O_CREAT on an existing file, which a sticky folder refuses for another
    // user's file where protected_regular is set.
    const int made = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (made >= 0) {
        ::fchmod(made, 0666);
        return made;
    }
    return errno == EEXIST ? ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW) : -1;
}

std::int64_t readHolder(int fd) {
    // The holder writes its id just after taking the lock; a moment is given for that.
    for (int attempt = 0; attempt < 20; ++attempt) {
        char text[32] = {};
        const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
        if (size > 0) {
            return std::strtoll(text, nullptr, 10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

void writeHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

} // namespace

std::int64_t currentProcessId() {
    return ::getpid();
}

DriveClaim lockByName(const std::string& name) {
    for (const std::string& folder : lockFolders()) {
        const int fd = openLockFile(folder + "/" + name);
        if (fd < 0) {
            continue;
        }
        // flock, not fcntl locks: a second open in this same process conflicts as well.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            writeHolder(fd);
            return {std::make_unique<FileHold>(fd), 0};
        }
        const std::int64_t holder = errno == EWOULDBLOCK ? readHolder(fd) : -1;
        ::close(fd);
        if (holder >= 0) {
            return {nullptr, holder};
        }
    }
    return {std::make_unique<DriveHold>(), 0};
}

DriveClaim lockDrive(const Drive& drive) {
    // The device number names the mounted file system alike for every process and user, also
    // those that cannot read the device to learn its UUID.
    return lockByName("orvalin-drive-" + std::to_string(major(drive.deviceId)) + "-" +
                      std::to_string(minor(drive.deviceId)) + ".lock");
}
