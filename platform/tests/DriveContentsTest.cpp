#include "platform/DriveContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class DriveContents : public testing::Test {
protected:
    void SetUp() override {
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

    const FileCount count = countFiles(root, isTestFile, 1000);
    EXPECT_EQ(count.files, 3);
    EXPECT_EQ(count.bytes, 317);
    EXPECT_TRUE(count.complete);
}

TEST_F(DriveContents, StopsAtItsLimitAndSaysSo) {
    for (int i = 0; i < 5; ++i) {
        file("f" + std::to_string(i), 1);
    }
    const FileCount count = countFiles(root, isTestFile, 3);
    EXPECT_EQ(count.files, 3);
    EXPECT_FALSE(count.complete);
}

} // namespace
