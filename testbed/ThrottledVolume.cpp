/*
 * Builds a throttled ext4 test volume: a sparse image file under /dev/shm is attached to a loop
 * device with direct I/O, a BlkioThrottle limits that device, and the file system is mounted in a
 * temporary folder under /tmp. The constructor creates the folder, mount point, image folder,
 * image, loop device and throttle in that order, and calls tearDown if any step throws. The
 * destructor runs the same tearDown. formatAndMount may be called again to get a fresh file
 * system. directTransferRate times raw O_DIRECT transfers in 1 MiB requests.
 */
#include "ThrottledVolume.h"

#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A transfer that is not a whole number of chunks overshoots: asking for 1.5 MiB moves two chunks,
// so done reaches 2 MiB, and the rate counts all of it.
constexpr std::size_t ChunkBytes = 1024 * 1024;
// mkfs and losetup wait on the throttled device.
constexpr auto ToolTimeout = std::chrono::seconds(120);

// Strips only trailing spaces and newlines, so "/dev/loop3\n" becomes "/dev/loop3"; text that is
// all blanks becomes empty.
std::string trimmed(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string errorText() {
    return std::strerror(errno);
}

// Throws with the tool's name and output on a nonzero exit. Otherwise it returns the output, which
// for losetup --show is the device path.
std::string run(const std::vector<std::string>& argv) {
    const ToolResult result = runTool(argv, ToolTimeout);
    if (result.exitCode != 0) {
        throw std::runtime_error(argv[0] + " failed: " + trimmed(result.output));
    }
    return trimmed(result.output);
}

struct AlignedFree {
    void operator()(void* memory) const { std::free(memory); }
};

// O_EXCL refuses an existing path. ftruncate sets the size without allocating blocks, so only
// written blocks take memory.
void makeSparseImage(const std::string& path, std::int64_t bytes) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        // Captured before close, which may overwrite errno.
        const std::string reason = errorText();
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot make the image " + path + ": " + reason);
    }
    ::close(fd);
}

std::string makeFolder(std::string pattern) {
    // mkdtemp fills in the trailing XXXXXX in place, so the returned copy holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make " + pattern + ": " + errorText());
    }
    return pattern;
}

} // namespace

double directTransferRate(const std::string& device, std::int64_t bytes, bool write) {
    const int fd = ::open(device.c_str(), (write ? O_WRONLY : O_RDONLY) | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + device + ": " + errorText());
    }
    void* memory = nullptr;
    // O_DIRECT needs an aligned buffer, hence posix_memalign at 4096 rather than a plain
    // allocation.
    if (::posix_memalign(&memory, 4096, ChunkBytes) != 0) {
        ::close(fd);
        throw std::runtime_error("out of memory");
    }
    const std::unique_ptr<void, AlignedFree> buffer(memory);
    std::memset(memory, 0x5A, ChunkBytes);
    const auto start = std::chrono::steady_clock::now();
    std::int64_t done = 0;
    while (done < bytes) {
        const ssize_t moved =
            write ? ::pwrite(fd, memory, ChunkBytes, done) : ::pread(fd, memory, ChunkBytes, done);
        // An error or end of device stops the loop, and the check after the clock turns that into
        // a throw.
        if (moved <= 0) {
            break;
        }
        done += moved;
    }
    ::fdatasync(fd);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    if (done < bytes) {
        throw std::runtime_error("direct I/O on " + device + " stopped early");
    }
    return static_cast<double>(done) / seconds;
}

ThrottledVolume::ThrottledVolume(std::int64_t bytes, std::int64_t writeBytesPerSecond,
                                 std::int64_t readBytesPerSecond) {
    // Checked before anything is created, so a refusal leaves nothing to clean up.
    if (const std::string reason = BlkioThrottle::unavailableReason(); !reason.empty()) {
        throw std::runtime_error(reason);
    }
    folder_ = makeFolder("/tmp/orvalin-throttled.XXXXXX");
    mountPath_ = folder_ + "/volume";
    // Each member is set only once its step succeeded, so tearDown can tell what exists; for
    // example, it detaches only when loopDevice_ is non-empty.
    try {
        std::filesystem::create_directory(mountPath_);
        // In memory, so that the machine's own disk, shared with whatever else runs, never sets
        // the pace: only the throttle does. The mount stays under /tmp, where drives are listed.
        imageFolder_ = makeFolder("/dev/shm/orvalin-throttled.XXXXXX");
        image_ = imageFolder_ + "/image";
        makeSparseImage(image_, bytes);
        loopDevice_ = run({"losetup", "--direct-io=on", "--find", "--show", image_});
        throttle_ =
            std::make_unique<BlkioThrottle>(loopDevice_, writeBytesPerSecond, readBytesPerSecond);
    } catch (...) {
        // The destructor does not run when the constructor throws, so partial work is undone here.
        tearDown();
        throw;
    }
}

ThrottledVolume::~ThrottledVolume() {
    tearDown();
}

void ThrottledVolume::formatAndMount() {
    // Unmounting first lets mkfs rewrite a device that no mount is using.
    unmount();
    run({"mkfs.ext4", "-q", "-F", "-E", "nodiscard", loopDevice_});
    if (::mount(loopDevice_.c_str(), mountPath_.c_str(), "ext4", 0, "") != 0) {
        throw std::runtime_error("cannot mount " + loopDevice_ + ": " + errorText());
    }
    mounted_ = true;
}

void ThrottledVolume::unmount() {
    // A busy mount is lazily detached instead, and mounted_ is cleared either way.
    if (mounted_ && ::umount2(mountPath_.c_str(), 0) != 0) {
        ::umount2(mountPath_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
}

DriveTable ThrottledVolume::table() const {
    // Zero-initialised, so a failed stat leaves deviceId at 0.
    struct stat root {};
    ::stat(mountPath_.c_str(), &root);
    Drive drive;
    drive.letter = 'E';
    drive.mountPath = mountPath_;
    drive.displayName = "throttled (E:)";
    drive.fileSystem = "ext4";
    drive.source = loopDevice_;
    drive.deviceId = static_cast<std::uint64_t>(root.st_dev);
    return DriveTable({drive});
}

double ThrottledVolume::measureRawWrite(std::int64_t bytes) const {
    return directTransferRate(loopDevice_, bytes, true);
}

double ThrottledVolume::measureRawRead(std::int64_t bytes) const {
    return directTransferRate(loopDevice_, bytes, false);
}

void ThrottledVolume::tearDown() {
    // Unmount, then lift the throttle, then detach the loop device, before the image behind it is
    // removed. Directories go last, innermost first, because remove fails on a non-empty folder.
    unmount();
    throttle_.reset();
    if (!loopDevice_.empty()) {
        runTool({"losetup", "--detach", loopDevice_});
    }
    std::error_code ignored;
    std::filesystem::remove(image_, ignored);
    std::filesystem::remove(imageFolder_, ignored);
    std::filesystem::remove(mountPath_, ignored);
    std::filesystem::remove(folder_, ignored);
}
