/*
 * Builds a test volume as a chain. nbdkit serves the device on a Unix socket in a scratch folder,
 * nbdfuse makes it a file, losetup makes that file a loop device, mkfs formats it, and it is
 * mounted under the same folder. Each step needs the path made by the one before, so setUp runs
 * them in order, and the constructor tears down whatever was built when a step throws. tearDown
 * first kills nbdfuse so that the device fails fast, then undoes the chain backwards. An owner
 * file holding the process id lets a later constructor find and clear folders whose test was
 * killed.
 */
#include "FaultyVolume.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Each volume's folder: this and six characters of mkdtemp's.
constexpr std::string_view ScratchPrefix = "/tmp/orvalin-device.";
// Holds the process id of the test that made the volume.
constexpr const char* OwnerFile = "owner";

// How long nbdkit and nbdfuse may take to show their socket and file.
constexpr auto StartWait = 10s;
// The waits below count steps, not clock time, so the real wait can run somewhat past StartWait.
constexpr auto PollStep = 10ms;

struct Requirement {
    const char* tool;
    const char* package;
};

// Checked in this order; the first missing tool is the one reported.
const Requirement Tools[] = {{"nbdkit", "nbdkit"},         {"nbdfuse", "libnbd-bin"},
                             {"losetup", "mount"},         {"mkfs.ext4", "e2fsprogs"},
                             {"mkfs.exfat", "exfatprogs"}, {"mount.exfat-fuse", "exfat-fuse"}};

std::string trimmed(const std::string& text) {
    // Only trailing spaces and newlines are dropped, and text made of nothing but those becomes
    // empty.
    const std::size_t end = text.find_last_not_of(" \n");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool exists(const std::string& path, mode_t type) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

std::uint64_t deviceOf(const std::string& path) {
    struct stat info {};
    // Gives 0 when stat fails.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_dev) : 0;
}

// True for a folder that is no mount point, or none at all; false for a mount, dead ones too.
bool unmounted(const std::string& path, std::uint64_t parentDevice) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Only a missing path counts as unmounted. Other failures, such as a FUSE mount whose
        // daemon died, count as mounted.
        return errno == ENOENT;
    }
    // A mount point lies on a different device from the folder that holds it.
    return static_cast<std::uint64_t>(info.st_dev) == parentDevice;
}

std::string readText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
        throw std::runtime_error("cannot make " + path + ": " + std::strerror(errno));
    }
}

std::string run(const std::vector<std::string>& argv) {
    const ToolResult result = runTool(argv);
    if (result.exitCode != 0) {
        // The tool's own output goes into the message for the failure report.
        throw std::runtime_error(argv[0] + " failed: " + trimmed(result.output));
    }
    return trimmed(result.output);
}

// Removes a scratch folder once nothing is mounted in it any more, so that removing cannot
// reach into a volume.
void removeScratch(const std::string& scratch) {
    // Both mount points are compared with the scratch folder's own device.
    const std::uint64_t scratchDevice = deviceOf(scratch);
    if (unmounted(scratch + "/volume", scratchDevice) &&
        unmounted(scratch + "/fuse", scratchDevice)) {
        std::error_code ignored;
        // This overload reports failures in the error code instead of throwing, and they are
        // ignored.
        std::filesystem::remove_all(scratch, ignored);
    }
}

// Whether the process that made the volume in scratch has ended, as a zombie has; false when
// unknown.
bool ownerIsGone(const std::string& scratch) {
    std::ifstream owner(scratch + "/" + OwnerFile);
    pid_t pid = 0;
    // With no owner file or no valid pid, the state is unknown, so the folder is kept.
    if (!(owner >> pid) || pid <= 0) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        // When /proc gives nothing, signal 0 fails with ESRCH only when no such process exists;
        // EPERM means it is alive.
        return ::kill(pid, 0) != 0 && errno == ESRCH;
    }
    // The state follows the command name, which is in parentheses and may hold spaces.
    const std::size_t nameEnd = line.rfind(')');
    // For "123 (my test) Z ...", rfind finds the last ')', and the three characters from it match
    // ") Z".
    return nameEnd != std::string::npos && line.compare(nameEnd, 3, ") Z") == 0;
}

// The loop device whose backing file is path; empty when there is none.
std::string loopDeviceOf(const std::string& path) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", error)) {
        const std::string name = entry.path().filename();
        std::ifstream backing(entry.path() / "loop" / "backing_file");
        std::string file;
        // Only loop devices have loop/backing_file, so for any other device the getline fails.
        if (name.starts_with("loop") && std::getline(backing, file) && file == path) {
            return "/dev/" + name;
        }
    }
    return {};
}

} // namespace

std::string FaultyVolume::unavailableReason() {
    // Root is checked first because every later step needs it.
    if (::geteuid() != 0) {
        return "faulty-device volumes need root (loop devices, mounts, FUSE)";
    }
    for (const Requirement& requirement : Tools) {
        if (!toolExists(requirement.tool)) {
            return std::string(requirement.tool) + " is not installed (Debian package " +
                   requirement.package + ")";
        }
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "/dev/fuse is not available";
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) {
        return "/dev/loop-control is not available";
    }
    return {};
}

FaultyVolume::FaultyVolume(const SetupFor& setup) {
    // Leftovers of killed tests are cleared before a new folder is added.
    removeAbandoned();
    // mkdtemp replaces the XXXXXX in place, and pattern then holds the folder's path.
    std::string pattern = std::string(ScratchPrefix) + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error(std::string("cannot make a folder in /tmp: ") +
                                 std::strerror(errno));
    }
    // All paths are set before setUp runs, so tearDown knows them even when the first step fails.
    scratch_ = pattern;
    socket_ = scratch_ + "/nbd.sock";
    fuseFolder_ = scratch_ + "/fuse";
    deviceFile_ = fuseFolder_ + "/nbd";
    mountPath_ = scratch_ + "/volume";
    // removeAbandoned in a later process reads this to decide whether the folder is abandoned.
    std::ofstream(scratch_ + "/" + OwnerFile) << ::getpid() << "\n";
    try {
        // setup may put images in the folder; its exceptions are cleaned up like those of any
        // step.
        setUp(setup(scratch_));
    } catch (...) {
        tearDown();
        throw;
    }
}

FaultyVolume::~FaultyVolume() {
    tearDown();
}

void FaultyVolume::setUp(const DeviceSetup& setup) {
    makeFolder(fuseFolder_);
    makeFolder(mountPath_);
    startServer(setup);
    startFuse();
    attachLoop();
    format(setup);
    mountVolume(setup);
}

void FaultyVolume::startServer(const DeviceSetup& setup) {
    // --exit-with-parent lets nbdkit end with this process, and --foreground keeps it the watched
    // child.
    std::vector<std::string> argv = {"nbdkit", "--foreground", "--exit-with-parent", "--unix",
                                     socket_};
    argv.insert(argv.end(), setup.server.begin(), setup.server.end());
    server_ = std::make_unique<ChildProcess>(argv, scratch_ + "/nbdkit.log", setup.environment);
    // Waits for the socket, and gives up after StartWait or as soon as nbdkit exits, with its log
    // in the message.
    for (auto waited = 0ms; !exists(socket_, S_IFSOCK); waited += PollStep) {
        if (waited >= StartWait || !server_->running()) {
            throw std::runtime_error("nbdkit did not start: " + deviceLog());
        }
        std::this_thread::sleep_for(PollStep);
    }
}

void FaultyVolume::startFuse() {
    fuse_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"nbdfuse", deviceFile_, "--unix", socket_},
        scratch_ + "/nbdfuse.log");
    // nbdfuse shows the device as a regular file inside the FUSE folder.
    for (auto waited = 0ms; !exists(deviceFile_, S_IFREG); waited += PollStep) {
        if (waited >= StartWait || !fuse_->running()) {
            throw std::runtime_error("nbdfuse did not show the device: " + deviceLog());
        }
        std::this_thread::sleep_for(PollStep);
    }
}

// Direct I/O keeps the device file's own page cache out of the way: a read that misses the
// volume's cache goes to the server.
void FaultyVolume::attachLoop() {
    // --find takes a free loop device and --show prints its name, which run returns trimmed.
    loopDevice_ = run({"losetup", "--direct-io=on", "--find", "--show", deviceFile_});
}

void FaultyVolume::format(const DeviceSetup& setup) {
    fileSystem_ = setup.fileSystem;
    // nodiscard keeps mkfs from discarding the whole device, which would send every block through
    // the server.
    std::vector<std::string> argv = {"mkfs.ext4", "-q", "-E", "nodiscard"};
    if (setup.fileSystem == "exfat") {
        // For exfat, the ext4 options are replaced, and only formatOptions are added.
        argv = {"mkfs.exfat"};
    }
    argv.insert(argv.end(), setup.formatOptions.begin(), setup.formatOptions.end());
    argv.push_back(loopDevice_);
    run(argv);
}

void FaultyVolume::mountVolume(const DeviceSetup& setup) {
    if (setup.fileSystem == "exfat") {
        // exFAT is mounted by its FUSE daemon, so mountFlags and mountOptions are not used here.
        run({"mount.exfat-fuse", loopDevice_, mountPath_});
    } else if (::mount(loopDevice_.c_str(), mountPath_.c_str(), "ext4", setup.mountFlags,
                       setup.mountOptions.c_str()) != 0) {
        throw std::runtime_error("cannot mount " + loopDevice_ + ": " + std::strerror(errno));
    }
    // This is set only after a successful mount, so tearDown unmounts only what was mounted.
    mounted_ = true;
    // Read after mounting, so it is the mounted file system's device, not the folder's.
    deviceId_ = deviceOf(mountPath_);
}

DriveTable FaultyVolume::table() const {
    Drive drive;
    drive.letter = 'E';
    drive.mountPath = mountPath_;
    drive.displayName = "volume (E:)";
    // exFAT mounted through FUSE is listed as fuseblk.
    drive.fileSystem = fileSystem_ == "exfat" ? "fuseblk" : "ext4";
    drive.source = loopDevice_;
    drive.deviceId = deviceId_;
    return DriveTable({drive});
}

void FaultyVolume::createScratchFile(const std::string& name) const {
    const std::string path = scratch_ + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
}

void FaultyVolume::pullOut() {
    if (fuse_) {
        // SIGKILL ends nbdfuse with no chance to answer pending requests.
        fuse_->signal(SIGKILL);
    }
}

void FaultyVolume::failFileSystem() const {
    // For example, /dev/loop3 gives loop3, the name ext4 uses for its folder under /sys/fs/ext4.
    const std::string name = loopDevice_.substr(loopDevice_.rfind('/') + 1);
    std::ofstream("/sys/fs/ext4/" + name + "/trigger_fs_error") << "orvalin test\n";
}

bool FaultyVolume::detach() {
    // MNT_DETACH unmounts lazily, so open files keep working. The result is false when not mounted
    // or when the call fails.
    if (!mounted_ || ::umount2(mountPath_.c_str(), MNT_DETACH) != 0) {
        return false;
    }
    mounted_ = false;
    return true;
}

std::string FaultyVolume::deviceLog() const {
    return trimmed(readText(scratch_ + "/nbdkit.log") + readText(scratch_ + "/nbdfuse.log"));
}

void FaultyVolume::tearDown() {
    // With the device already dead, the unmounts and detach below fail fast instead of waiting on
    // it.
    pullOut();
    fuse_.reset();
    // A plain unmount is tried first; if it fails, a lazy one follows.
    if (mounted_ && ::umount2(mountPath_.c_str(), 0) != 0) {
        ::umount2(mountPath_.c_str(), MNT_DETACH);
    }
    mounted_ = false;
    if (!loopDevice_.empty()) {
        // runTool's result is not checked, so a failed detach does not stop the teardown.
        runTool({"losetup", "--detach", loopDevice_});
    }
    ::umount2(fuseFolder_.c_str(), MNT_DETACH);
    server_.reset();
    // The folder is removed only if neither mount point is still mounted.
    removeScratch(scratch_);
}

// A killed test leaves its volume mounted and its loop device attached; its devices died with
// it, so unmounting and detaching cannot wait on them.
void FaultyVolume::removeAbandoned() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        const std::string scratch = entry.path();
        if (scratch.starts_with(ScratchPrefix) && ownerIsGone(scratch)) {
            ::umount2((scratch + "/volume").c_str(), MNT_DETACH);
            const std::string loop = loopDeviceOf(scratch + "/fuse/nbd");
            if (!loop.empty()) {
                runTool({"losetup", "--detach", loop});
            }
            ::umount2((scratch + "/fuse").c_str(), MNT_DETACH);
            removeScratch(scratch);
        }
    }
}
