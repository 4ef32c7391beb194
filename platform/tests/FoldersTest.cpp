/*
 * Tests listSubfolders, listFiles and currentFolder against a scratch folder that SetUp fills with
 * folders, files, hidden dot entries, links to a folder and to a file, a broken link and a named
 * pipe. The expected listings leave out hidden entries, the broken link and the pipe, and count
 * each link as whatever it points to. Each listing starts from a vector holding "stale", so the
 * call must replace its contents rather than add to them. TearDown restores the working folder
 * before removing the scratch tree.
 */
#include "platform/Folders.h"

#include "engine/ResultCodes.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Takes the vector by value and returns it sorted, so the tests do not depend on the order the
// listing returns.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class FoldersTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place; the space in the name makes every test
        // path contain a space.
        char pattern[] = "/tmp/orvalin folders.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Resolved with canonical so paths built from root_ match the resolved path currentFolder
        // reports when /tmp is itself a link.
        root_ = fs::canonical(pattern);
        fs::create_directory(root_ / "Music");
        fs::create_directory(root_ / "photos 2024");
        fs::create_directory(root_ / ".cache");
        std::ofstream(root_ / "notes.txt") << "x";
        std::ofstream(root_ / "Z.XXX") << "y";
        std::ofstream(root_ / ".hidden") << "z";
        fs::create_directory_symlink(root_ / "Music", root_ / "music link");
        fs::create_symlink(root_ / "notes.txt", root_ / "notes link");
        fs::create_symlink(root_ / "missing", root_ / "broken link");
        ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
        // Saved because one test changes the working folder into the scratch tree, which TearDown
        // must leave before removing it.
        saved_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(saved_);
        fs::remove_all(root_);
    }

    fs::path root_;
    fs::path saved_;
};

TEST_F(FoldersTest, SubfoldersAreVisibleFoldersAndLinksToThem) {
    // The expected result lacks "stale", so the call must clear what the vector held.
    std::vector<std::string> names = {"stale"};
    ASSERT_EQ(listSubfolders(root_, names), ResultCode::Success);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"Music", "music link", "photos 2024"}));
}

TEST_F(FoldersTest, FilesAreVisibleOrdinaryFilesAndLinksToThem) {
    std::vector<std::string> names = {"stale"};
    ASSERT_EQ(listFiles(root_, names), ResultCode::Success);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"Z.XXX", "notes link", "notes.txt"}));
}

TEST_F(FoldersTest, FolderThatCannotBeReadGivesItsCode) {
    std::vector<std::string> names;
    // A folder that does not exist and a path naming a plain file both give FileNotFound.
    EXPECT_EQ(listSubfolders(root_ / "nothing here", names), ResultCode::FileNotFound);
    EXPECT_EQ(listFiles(root_ / "notes.txt", names), ResultCode::FileNotFound);
}

TEST_F(FoldersTest, LongCurrentFolderIsReadWhole) {
    fs::path deep = root_;
    // Twenty names of forty letters each add over 800 characters to the path, so a reading cut off
    // at a short length fails the comparison.
    for (int i = 0; i < 20; ++i) {
        deep /= std::string(40, static_cast<char>('a' + i));
    }
    fs::create_directories(deep);
    fs::current_path(deep);
    EXPECT_EQ(currentFolder(), deep.string());
}

} // namespace
