/*
 * Tests three things: the way of reserving space chosen for a file system type and kernel release,
 * PosixReservedFiles, and cachePushBytes. reserveWayFor gives either a way with an empty refusal
 * or no way with a refusal text. PosixReservedFiles makes files under free names in one folder on
 * one device. It removes only the files it made, on removeAll and again when it is destroyed.
 */
#include "platform/QuickReservation.h"
#include "platform/posix/PosixReservedFiles.h"
#include "platform/posix/ReserveWays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct WayCase {
    const char* name;
    const char* fileSystem;
    const char* kernel;
    std::optional<ReserveWay> way;
    // Checked only when way is empty; then the refusal must contain this text.
    const char* refusalPart; // a part of the refusal, when there is one
};

class ReserveWayTest : public testing::TestWithParam<WayCase> {};

TEST_P(ReserveWayTest, ReservesOnlyWhereNothingIsWritten) {
    const WayCase& c = GetParam();
    const ReserveChoice choice = reserveWayFor(c.fileSystem, c.kernel);
    EXPECT_EQ(choice.way, c.way);
    if (c.way) {
        EXPECT_TRUE(choice.refusal.empty());
    } else {
        EXPECT_NE(choice.refusal.find(c.refusalPart), std::string::npos) << choice.refusal;
    }
}

// exFAT needs release 6.8 or later, so the release has to be read as numbers. In 6.12.48 the minor
// 12 is above 8, though "12" sorts before "8" as text. An unreadable release is refused like an
// old one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReserveWayTest,
    testing::Values(
        WayCase{"Ext4", "ext4", "6.1.0-28-amd64", ReserveWay::Extents, ""},
        WayCase{"Fat", "vfat", "5.10.0", ReserveWay::KeepSizeGaps, ""},
        WayCase{"ExfatSince68", "exfat", "6.8.0", ReserveWay::TruncateGaps, ""},
        WayCase{"ExfatOnDebian12", "exfat", "6.1.0-28-amd64", std::nullopt, "before 6.8"},
        WayCase{"ExfatOnAnUnreadableRelease", "exfat", "unknown", std::nullopt, "before 6.8"},
        WayCase{"ExfatTwoDigitMinor", "exfat", "6.12.48+deb13-amd64", ReserveWay::TruncateGaps, ""},
        WayCase{"FuseExfat", "fuse.exfat-fuse", "6.12.0", std::nullopt, "FUSE"},
        WayCase{"Ntfs3g", "fuseblk", "6.12.0", std::nullopt, "FUSE"},
        WayCase{"Btrfs", "btrfs", "6.12.0", std::nullopt, "btrfs"}),
    [](const auto& param) { return std::string(param.param.name); });

class ReservedFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder's device id, taken from stat, lets PosixReservedFiles refuse a folder on
        // another file system.
        char name[] = "/tmp/orvalin-reserved.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder_ = name;
        struct stat info {};
        ::stat(name, &info);
        device_ = info.st_dev;
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.insert(entry.path().filename().native());
        }
        return names;
    }

    // Attempts start at 1, so the first name is t1.XXX.
    static std::string nameOf(int attempt) { return "t" + std::to_string(attempt) + ".XXX"; }

    std::string folder_;
    std::uint64_t device_ = 0;
};

TEST_F(ReservedFilesTest, TakesFreeNamesOnlyAndRemovesJustItsOwn) {
    // t2 is taken in advance, so the second create skips it and takes t3.
    std::ofstream(folder_ + "/t2.XXX") << "an earlier run's";
    PosixReservedFiles files(folder_, device_, nameOf);
    int first = -1;
    int second = -1;
    ASSERT_EQ(files.create(first), 0);
    ASSERT_EQ(files.create(second), 0);
    EXPECT_EQ(files.names(), (std::vector<std::string>{"t1.XXX", "t3.XXX"}));
    // A file the object did not make must survive removeAll.
    std::ofstream(folder_ + "/mine") << "the user's";

    EXPECT_EQ(files.removeAll(), 0);

    EXPECT_EQ(entries(), (std::set<std::string>{"t2.XXX", "mine"}));
}

// A name whose file was replaced behind its back leads to someone else's file: it stays.
TEST_F(ReservedFilesTest, LeavesAFileThatTookOneOfItsNames) {
    PosixReservedFiles files(folder_, device_, nameOf);
    int fd = -1;
    ASSERT_EQ(files.create(fd), 0);
    // The name now leads to a different file; removeAll reports a failure and keeps it.
    fs::remove(folder_ + "/t1.XXX");
    std::ofstream(folder_ + "/t1.XXX") << "someone else's";

    EXPECT_NE(files.removeAll(), 0);

    EXPECT_EQ(entries(), (std::set<std::string>{"t1.XXX"}));
}

TEST_F(ReservedFilesTest, RemovesItsFilesWhenDestroyed) {
    {
        PosixReservedFiles files(folder_, device_, nameOf);
        int fd = -1;
        ASSERT_EQ(files.create(fd), 0);
        ASSERT_EQ(files.create(fd), 0);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(ReservedFilesTest, MakesNothingOnAnotherFileSystem) {
    // A device id other than the folder's, so create fails and makes no file.
    PosixReservedFiles files(folder_, device_ + 1, nameOf);
    int fd = -1;
    EXPECT_NE(files.create(fd), 0);
    EXPECT_TRUE(entries().empty());
}

// 64000 MiB is capped at 64 MiB, and 256 MiB gives a sixteenth, 16 MiB. 3 MiB gives 1 MiB, not
// 3/16 MiB.
TEST(CachePushTest, Is64MiBOrASixteenthOfASmallVolume) {
    constexpr std::int64_t MiB = 1024 * 1024;
    EXPECT_EQ(cachePushBytes(64000 * MiB), 64 * MiB);
    EXPECT_EQ(cachePushBytes(256 * MiB), 16 * MiB);
    EXPECT_EQ(cachePushBytes(3 * MiB), MiB);
}

} // namespace
