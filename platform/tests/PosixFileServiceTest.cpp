#include "platform/posix/PosixFileService.h"
#include "platform/posix/PosixTestFile.h"

#include "Command.h"
#include "ScratchVolume.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "engine/SampleSpace.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::uint64_t deviceOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return static_cast<std::uint64_t>(info.st_dev);
}

// A drive E whose root is a fresh folder, on whatever file system holds /tmp.
class PosixFileServiceTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orvalin files.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    PosixFileService serviceFor(std::uint64_t deviceId) const {
        Drive drive;
        drive.letter = 'E';
        drive.mountPath = root_.string();
        drive.deviceId = deviceId;
        return PosixFileService(DriveTable({drive}));
    }
    PosixFileService service() const { return serviceFor(deviceOf(root_)); }
    std::string pathOf(const char* leaf) const { return (root_ / leaf).string(); }

    fs::path root_;
};

TEST_F(PosixFileServiceTest, VolumeQueriesMeasureTheDrivesFileSystem) {
    PosixFileService files = service();
    struct statvfs info {};
    ASSERT_EQ(::statvfs(root_.c_str(), &info), 0);
    EXPECT_EQ(files.DiskSize(5), static_cast<std::int64_t>(info.f_blocks * info.f_frsize));
    EXPECT_GT(files.DiskFree(5), 0);
    EXPECT_LE(files.DiskFree(5), files.DiskSize(5));
}

TEST_F(PosixFileServiceTest, DriveNumbersWithoutADriveGiveMinusOne) {
    PosixFileService files = service();
    for (const int driveNum : {0, 1, 4, 6, 27, -1}) {
        EXPECT_EQ(files.DiskFree(driveNum), -1) << driveNum;
        EXPECT_EQ(files.DiskSize(driveNum), -1) << driveNum;
    }
}

TEST_F(PosixFileServiceTest, RootPathIsTheMountPathWithASlash) {
    PosixFileService files = service();
    EXPECT_EQ(files.rootPath('E'), root_.string() + "/");
    EXPECT_EQ(files.rootPath('e'), root_.string() + "/");
    EXPECT_EQ(files.rootPath('F'), "");
    PosixFileService rootDrive(DriveTable({Drive{'C', "/", "", "", "", 0}}));
    EXPECT_EQ(rootDrive.rootPath('C'), "/");
}

// The drive's path now leads to another file system: its medium is gone.
TEST_F(PosixFileServiceTest, GoneDriveIsNotMeasuredAndGetsNoFile) {
    PosixFileService files = serviceFor(deviceOf(root_) + 1);
    EXPECT_EQ(files.DiskFree(5), -1);
    EXPECT_EQ(files.DiskSize(5), -1);
    const CreateResult created = files.create('E', pathOf("1-00-00_PM.XXX"));
    EXPECT_EQ(created.code, ResultCode::NotReady);
    EXPECT_EQ(created.file, nullptr);
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(PosixFileServiceTest, CreateNeverReplacesAFile) {
    std::ofstream(root_ / "taken.XXX") << "earlier run";
    PosixFileService files = service();
    const CreateResult created = files.create('E', pathOf("taken.XXX"));
    EXPECT_EQ(created.code, ResultCode::FileExists);
    EXPECT_EQ(created.file, nullptr);
    EXPECT_EQ(contentOf(root_ / "taken.XXX"), "earlier run");
}

TEST_F(PosixFileServiceTest, CreateFailuresGiveTheirCodes) {
    PosixFileService files = service();
    EXPECT_EQ(files.create('E', pathOf("no folder/x.XXX")).code, ResultCode::FileNotFound);
    EXPECT_EQ(files.create('E', pathOf(std::string(300, 'n').c_str())).code,
              ResultCode::InvalidFilename);
    EXPECT_EQ(files.create('Q', pathOf("x.XXX")).code, ResultCode::NotReady);
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(PosixFileServiceTest, BlocksWrittenAtOffsetsReadBackAndLandInTheFile) {
    PosixFileService files = service();
    CreateResult created = files.create('E', pathOf("a.XXX"));
    ASSERT_EQ(created.code, ResultCode::Success);
    std::array<std::uint8_t, 512> ones{};
    ones.fill(0xFF);
    std::array<std::uint8_t, 512> zeros{};
    TestFile& file = *created.file;
    EXPECT_EQ(file.write(512, ones.data(), ones.size()), ResultCode::Success);
    EXPECT_EQ(file.write(0, zeros.data(), zeros.size()), ResultCode::Success);
    std::array<std::uint8_t, 1024> back{};
    back.fill(0x80);
    EXPECT_EQ(file.read(0, back.data(), back.size()), ResultCode::Success);
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), back.begin()));
    EXPECT_TRUE(std::equal(ones.begin(), ones.end(), back.begin() + 512));
    EXPECT_EQ(file.dropCache(), ResultCode::Success);
    file.close();
    EXPECT_EQ(fs::file_size(root_ / "a.XXX"), 1024U);
    EXPECT_EQ(contentOf(root_ / "a.XXX"), std::string(512, '\0') + std::string(512, '\xFF'));
}

TEST_F(PosixFileServiceTest, ReadPastTheEndIsAShortRead) {
    PosixFileService files = service();
    CreateResult created = files.create('E', pathOf("b.XXX"));
    ASSERT_EQ(created.code, ResultCode::Success);
    std::array<std::uint8_t, 512> block{};
    ASSERT_EQ(created.file->write(0, block.data(), 256), ResultCode::Success);
    EXPECT_EQ(created.file->read(0, block.data(), block.size()), ResultCode::ShortRead);
    EXPECT_EQ(created.file->read(512, block.data(), block.size()), ResultCode::ShortRead);
    created.file->close();
}

TEST_F(PosixFileServiceTest, NewFileFollowsTheUmask) {
    const mode_t saved = ::umask(027);
    PosixFileService files = service();
    CreateResult created = files.create('E', pathOf("c.XXX"));
    ::umask(saved);
    ASSERT_EQ(created.code, ResultCode::Success);
    created.file->close();
    struct stat info {};
    ASSERT_EQ(::stat(pathOf("c.XXX").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640U);
}

TEST(PosixTestFile, FailedCloseThrowsItsCodeAndReleasesTheFile) {
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    PosixTestFile file(fd);
    ::close(fd); // closed behind the file's back, so its own close fails
    try {
        file.close();
        FAIL() << "close did not throw";
    } catch (const IoException& error) {
        EXPECT_EQ(error.code(), EBADF);
        EXPECT_STREQ(error.what(), "I/O error 9");
    }
    EXPECT_NO_THROW(file.close());
}

TEST(PosixTestFile, FailedOperationsGiveMappedCodes) {
    const int fd = ::open("/dev/full", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        GTEST_SKIP() << "/dev/full is not available";
    }
    PosixTestFile file(fd);
    std::array<std::uint8_t, 512> block{};
    EXPECT_EQ(file.write(0, block.data(), block.size()), ResultCode::DiskFull);
    file.close();
}

// A file size limit cuts a write short; the short count must be reported as it is, since
// completing it would meet the limit and leave part of a block behind under another code.
TEST(PosixTestFile, ShortWriteIsReportedNotCompleted) {
    char path[] = "/tmp/orvalin-short-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    PosixTestFile file(fd);
    std::array<std::uint8_t, 512> block{};
    block.fill(0xFF);

    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 700;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    const int first = file.write(0, block.data(), block.size());
    const int second = file.write(512, block.data(), block.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(first, ResultCode::Success);
    EXPECT_EQ(second, ResultCode::ShortWrite);
    file.close();
}

// The scratch volume as drive E, as the drive table would give it.
PosixFileService serviceOn(const ScratchVolume& volume, const char* fileSystem) {
    Drive drive;
    drive.letter = 'E';
    drive.mountPath = volume.mountPath();
    drive.fileSystem = fileSystem;
    drive.source = volume.device();
    drive.deviceId = deviceOf(volume.mountPath());
    return PosixFileService(DriveTable({drive}));
}

std::unique_ptr<ScratchVolume> scratch(ScratchVolume::Kind kind, std::string& whyNot) {
    return ScratchVolume::mount({kind, 32 * 1024 * 1024, false, {}}, whyNot);
}

// What the service gives as writable to an unprivileged user, asked in a child process.
std::int64_t writableBytesAsNobody(const std::string& mountPath) {
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::int64_t bytes = -2;
        if (::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0) {
            Drive drive;
            drive.letter = 'E';
            drive.mountPath = mountPath;
            drive.deviceId = deviceOf(mountPath);
            bytes = PosixFileService(DriveTable({drive})).writableBytes(5);
        }
        const bool sent = ::write(pipe[1], &bytes, sizeof bytes) == sizeof bytes;
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipe[1]);
    std::int64_t bytes = -3;
    EXPECT_EQ(::read(pipe[0], &bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    ::close(pipe[0]);
    ::waitpid(child, nullptr, 0);
    return bytes;
}

// An ext4 volume of its own for each test, which runs as root.
class WritableBytes : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root";
        }
        std::string whyNot;
        volume = scratch(ScratchVolume::Kind::Ext4, whyNot);
        if (!volume) {
            GTEST_SKIP() << "ext4 volume: " << whyNot;
        }
    }
    std::unique_ptr<ScratchVolume> volume;
};

// ext4 keeps blocks that only root may write: a test run as root fills them too, and a user's
// run must not count on them.
TEST_F(WritableBytes, RootMayWriteTheBlocksKeptForRootAndNobodyElse) {
    const CommandResult tuned = runCommand({"tune2fs", "-m", "10", volume->device()});
    ASSERT_EQ(tuned.exitCode, 0) << tuned.output;
    // The scratch folder is its creator's alone; the other user needs the way in.
    ASSERT_EQ(::chmod(fs::path(volume->mountPath()).parent_path().c_str(), 0755), 0);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(volume->mountPath().c_str(), &info), 0);
    ASSERT_GT(info.f_bfree, info.f_bavail) << "no blocks kept for root";

    PosixFileService files = serviceOn(*volume, "ext4");
    // Root gets the blocks kept for root, but not the clusters ext4 keeps for itself.
    EXPECT_GT(files.writableBytes(5), files.DiskFree(5));
    EXPECT_LT(files.writableBytes(5), static_cast<std::int64_t>(info.f_bfree * info.f_frsize));
    EXPECT_EQ(files.DiskFree(5), static_cast<std::int64_t>(info.f_bavail * info.f_frsize));
    EXPECT_EQ(writableBytesAsNobody(volume->mountPath()), files.DiskFree(5));
}

// ext4 also keeps clusters for itself that not even root may write: what is writable is what a
// run as root can fill, and once it is full nothing is left to count.
TEST_F(WritableBytes, RootFillsWhatIsWritableAndThenNothingIs) {
    PosixFileService files = serviceOn(*volume, "ext4");
    const std::int64_t writable = files.writableBytes(5);
    const int fd = ::open((volume->mountPath() + "/fill").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(512, 'x');
    std::int64_t written = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
        written += static_cast<std::int64_t>(block.size());
    }
    ::fsync(fd);
    ::close(fd);
    EXPECT_GE(written, writable - 64 * 1024) << "a file system's own blocks grow as it fills";
    EXPECT_LE(written, writable);
    EXPECT_LE(files.writableBytes(5), 1024);
}

// The quick check's reservation: its files are named from the drive's root folder, hold the
// free space without its being written, and go with removeAll; a file system that cannot
// reserve this way gets nothing at all.
TEST(ReserveSamples, HoldsTheFreeSpaceInFilesNamedByPathAndRemovesThem) {
    std::string whyNot;
    const auto volume = scratch(ScratchVolume::Kind::Ext4, whyNot);
    if (!volume) {
        GTEST_SKIP() << "ext4 volume: " << whyNot;
    }
    PosixFileService files = serviceOn(*volume, "ext4");
    const std::int64_t freeBefore = files.DiskFree(5);
    ReserveResult reserved = files.reserveSamples(
        'E', [](int attempt) { return std::to_string(attempt) + ".XXX"; }, 1000);
    ASSERT_EQ(reserved.code, ResultCode::Success);
    ASSERT_TRUE(reserved.reservation);
    EXPECT_EQ(reserved.claimedBytes, 32 * 1024 * 1024);
    const std::vector<std::string> names = reserved.reservation->names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), volume->mountPath() + "/1.XXX");
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    EXPECT_LT(files.DiskFree(5), freeBefore / 2) << "the free space is held";
    EXPECT_TRUE(reserved.reservation->space().deviceOffsets());

    EXPECT_EQ(reserved.reservation->removeAll(), ResultCode::Success);
    EXPECT_TRUE(reserved.reservation->names().empty());
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(name)) << name;
    }
}

TEST(ReserveSamples, AFileSystemThatCannotReserveWithoutWritingIsRefused) {
    std::string whyNot;
    const auto volume = scratch(ScratchVolume::Kind::Tmpfs, whyNot);
    if (!volume) {
        GTEST_SKIP() << "tmpfs volume: " << whyNot;
    }
    PosixFileService files = serviceOn(*volume, "tmpfs");
    const ReserveResult reserved = files.reserveSamples(
        'E', [](int attempt) { return std::to_string(attempt) + ".XXX"; }, 1000);
    EXPECT_EQ(reserved.code, ResultCode::AccessDenied);
    EXPECT_FALSE(reserved.reservation);
    EXPECT_TRUE(fs::is_empty(volume->mountPath()));
}

// Only a FUSE daemon on a block device reads through a cache of its own that the read-back
// must drop; a device nobody may read means the drive's cache cannot be bypassed.
TEST(CachedDevice, OnlyFuseOnABlockDeviceHasOne) {
    struct Case {
        const char* fileSystem;
        const char* source;
        const char* device;
    };
    for (const Case& c :
         {Case{"fuseblk", "/dev/loop3", "/dev/loop3"}, Case{"ext4", "/dev/sdb1", ""},
          Case{"fuse.sshfs", "ann@host:", ""}, Case{"tmpfs", "tmpfs", ""}}) {
        Drive drive;
        drive.fileSystem = c.fileSystem;
        drive.source = c.source;
        EXPECT_EQ(PosixFileService::cachedDeviceOf(drive), c.device) << c.fileSystem;
    }
    EXPECT_TRUE(PosixTestFile::deviceCacheDroppable(""));
    EXPECT_FALSE(PosixTestFile::deviceCacheDroppable("/dev/no-such-device"));
}

} // namespace
