/*
 * Builds a FUSE volume for the bench. The constructor checks that the format and mount tools
 * exist, makes a private folder in /dev/shm holding a sparse image of the given size and a mount
 * point, and attaches the image to a free loop device. formatAndMount then formats that loop
 * device, mounts it with the file system's mount program and records the mounted root's device id
 * for table. unmount and tearDown share the mounted_ flag, so an unmount is attempted only while
 * one is recorded. tearDown runs from the destructor or from a failed constructor; it detaches the
 * loop device and removes the image and folders.
 */
#include "FuseVolume.h"

#include "testbed/ChildProcess.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Bounds the tool to 60 seconds and returns what it printed. Any nonzero exit code becomes an
// exception naming argv's first element and carrying the tool's output.
std::string run(const std::vector<std::string>& argv) {
    const ToolResult result = runTool(argv, std::chrono::seconds(60));
    if (result.exitCode != 0) {
        throw std::runtime_error(argv.front() + " failed: " + result.output);
    }
    return result.output;
}

// This keeps the text before the first newline, such as losetup's trailing one. With no newline,
// find gives npos and substr takes the whole text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

FuseVolume::FuseVolume(FuseFileSystem fileSystem, std::int64_t bytes)
    : fileSystem_(std::move(fileSystem)) {
    // Both tools are checked before anything is made, so a missing one leaves nothing behind to
    // clean up.
    for (const std::string& tool : {fileSystem_.format.front(), fileSystem_.mountProgram}) {
        if (!toolExists(tool)) {
            throw std::runtime_error(tool + " is not installed (Debian packages " +
                                     fileSystem_.package + ")");
        }
    }
    // mkdtemp rewrites the six X's in place, so the array must be writable. Its name is copied
    // into folder_ only after the call succeeds.
    char folder[] = "/dev/shm/orvalin-fuse-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        throw std::runtime_error(std::string("cannot make a folder in /dev/shm: ") +
                                 std::strerror(errno));
    }
    folder_ = folder;
    image_ = folder_ + "/image";
    mountPath_ = folder_ + "/mnt";
    // From here on the folder exists. Any failure runs tearDown before the exception goes on, so
    // the image and both folders are removed.
    try {
        ::mkdir(mountPath_.c_str(), 0755);
        // O_EXCL makes creation fail if an image is already there. ftruncate to bytes makes a
        // sparse file of that size, so 1 GiB, for example, takes no memory until it is written.
        const int fd = ::open(image_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, bytes) != 0) {
            throw std::runtime_error("cannot make the image " + image_);
        }
        ::close(fd);
        // The loop device is kept for tearDown to detach. It stays empty if losetup threw, and
        // tearDown checks for that.
        loopDevice_ = firstLine(run({"losetup", "--find", "--show", image_}));
    } catch (...) {
        tearDown();
        throw;
    }
}

FuseVolume::~FuseVolume() {
    tearDown();
}

void FuseVolume::formatAndMount() {
    // Unmounting first frees the loop device for the format. The device path is appended as the
    // format command's last argument.
    unmount();
    std::vector<std::string> format = fileSystem_.format;
    format.push_back(loopDevice_);
    run(format);
    run({fileSystem_.mountProgram, loopDevice_, mountPath_});
    mounted_ = true;
    // stat on the mount point after the mount gives the mounted file system's device id, which
    // table reports.
    struct stat root {};
    if (::stat(mountPath_.c_str(), &root) != 0) {
        throw std::runtime_error("cannot see the mounted volume " + mountPath_);
    }
    deviceId_ = static_cast<std::uint64_t>(root.st_dev);
}

// The kernel waits for the daemon to write back and let go of a fuseblk volume before the
// unmount returns, so the next format finds the device free.
void FuseVolume::unmount() {
    if (mounted_) {
        ::umount(mountPath_.c_str());
        mounted_ = false;
    }
}

DriveTable FuseVolume::table() const {
    Drive drive;
    drive.letter = 'E';
    drive.mountPath = mountPath_;
    drive.displayName = "bench (E:)";
    drive.fileSystem = "fuseblk";
    drive.source = loopDevice_;
    drive.deviceId = deviceId_;
    return DriveTable({drive});
}

// The losetup result is ignored, and unlink and rmdir on missing paths simply fail, so a partly
// built volume can still be torn down.
void FuseVolume::tearDown() {
    unmount();
    if (!loopDevice_.empty()) {
        runTool({"losetup", "--detach", loopDevice_});
    }
    ::unlink(image_.c_str());
    ::rmdir(mountPath_.c_str());
    ::rmdir(folder_.c_str());
}
