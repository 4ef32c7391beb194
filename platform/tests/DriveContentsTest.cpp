/*
 * Tests file counting and fingerprinting on a temporary folder tree made fresh for each test;
 * names ending in .XXX count as test files to skip, and only at the top level.
 */
#include "platform/DriveContents.h"
#include "platform/FileFingerprints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DriveContents : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place; a failed assert here ends the test before its body
        // runs.
        char pattern[] = "/tmp/orvalin-contents-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    void file(const std::string& relative, std::size_t bytes) {
        fs::create_directories(fs::path(root / relative).parent_path());
        std::ofstream(root / relative) << std::string(bytes, 'x');
    }

    static bool isTestFile(std::string_view name) { return name.ends_with(".XXX"); }

    fs::path root;
};

TEST_F(DriveContents, CountsFilesAtEveryDepthButTheSkippedOnesAtTheTop) {
    file("3-04-05_PM.XXX", 1000);
    file("notes.txt", 10);
    file("photos/2024/a.jpg", 300);
    file("photos/old.XXX", 7); // only the top level holds test files
    fs::create_directories(root / "empty");
    fs::create_symlink(root / "notes.txt", root / "link");

    // 317 bytes is notes.txt 10, a.jpg 300 and old.XXX 7; the top .XXX file, the empty folder and
    // the symlink add nothing.
    const FileCount count = countFiles(root, isTestFile, 1000);
    EXPECT_EQ(count.files, 3);
    EXPECT_EQ(count.bytes, 317);
    EXPECT_TRUE(count.complete);
}

TEST_F(DriveContents, StopsAtItsLimitAndSaysSo) {
    for (int i = 0; i < 5; ++i) {
        file("f" + std::to_string(i), 1);
    }
    // Five one-byte files and a limit of three: counting stops at three and reports itself
    // incomplete.
    const FileCount count = countFiles(root, isTestFile, 3);
    EXPECT_EQ(count.files, 3);
    EXPECT_FALSE(count.complete);
}

// The drive changes a block under the file system's nose: the file's size and time stay, and
// only the blocks tell.
TEST_F(DriveContents, AFingerprintTellsABlockTheDriveChanged) {
    file("photo.jpg", 1024 * 1024 + 100);
    const std::string path = root / "photo.jpg";
    const std::optional<FileFingerprint> before = fingerprintOf(path);
    ASSERT_TRUE(before.has_value());
    const fs::file_time_type written = fs::last_write_time(path);
    {
        // The byte at 1 MiB + 50 lies past the first mebibyte; resetting the write time afterwards
        // leaves only the blocks to differ.
        std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
        stream.seekp(1024 * 1024 + 50);
        stream << 'y';
    }
    fs::last_write_time(path, written);

    const std::optional<FileFingerprint> after = fingerprintOf(path);

    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modified, before->modified);
    EXPECT_NE(after->blocks, before->blocks);
    EXPECT_FALSE(fingerprintOf((root / "gone").string()).has_value());
}

TEST_F(DriveContents, FingerprintsTheFilesItCountsUntilItsTimeIsUp) {
    file("3-04-05_PM.XXX", 1000);
    file("notes.txt", 10);
    file("photos/2024/a.jpg", 300);
    file("photos/old.XXX", 7);

    // A deadline a minute off lets all three counted files through; a deadline already passed
    // still yields one file, as the later check expects.
    const std::vector<FileFingerprint> all = fingerprintFiles(
        root, isTestFile, std::chrono::steady_clock::now() + std::chrono::minutes(1));
    const std::vector<FileFingerprint> late =
        fingerprintFiles(root, isTestFile, std::chrono::steady_clock::now());

    EXPECT_EQ(all.size(), 3U);
    for (const FileFingerprint& print : all) {
        EXPECT_FALSE(print.path.ends_with("3-04-05_PM.XXX"));
        // An unchanged file fingerprints the same twice.
        EXPECT_EQ(fingerprintOf(print.path), print) << "the same file, the same fingerprint";
    }
    EXPECT_EQ(late.size(), 1U) << "one file, then the time is up";
}

} // namespace
