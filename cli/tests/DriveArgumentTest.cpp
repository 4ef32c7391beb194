/*
 * Checks chooseDrive, which turns a drive argument into one entry of a DriveTable or an error
 * text. A table of cases runs against a fixed two-drive table and covers letters in either case,
 * with or without a colon, mount paths and rejected spellings. A fixture on a real temporary
 * folder adds a mount folder and a symbolic link to it. It checks paths that reach a mount root by
 * another route, folders inside a drive, and paths that do not exist.
 */
#include "cli/DriveArgument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct DriveCase {
    const char* name;
    std::string argument;
    char letter; // '\0' when no drive may be chosen
    // The expected error text, checked only when no drive should be chosen.
    std::string error;
    friend void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }
};

DriveTable table() {
    return DriveTable({{'C', "/", "vda (C:)", "ext4", "/dev/vda", 1},
                       {'E', "/media/stick", "stick (E:)", "vfat", "/dev/sdb1", 2}});
}

class ChooseDrive : public testing::TestWithParam<DriveCase> {};

TEST_P(ChooseDrive, NamesADriveOrTellsWhyNot) {
    const DriveTable drives = table();
    const DriveChoice choice = chooseDrive(drives, GetParam().argument);
    // When a drive is expected the error is not compared, but it is printed if the drive is
    // missing.
    if (GetParam().letter == '\0') {
        EXPECT_EQ(choice.drive, nullptr);
        EXPECT_EQ(choice.error, GetParam().error);
    } else {
        ASSERT_NE(choice.drive, nullptr) << choice.error;
        EXPECT_EQ(choice.drive->letter, GetParam().letter);
    }
}

// Only a letter, with or without a colon, is taken as a drive letter. 'E:\\', 'EF' and '5:' are
// treated as paths and fail as paths that do not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseDrive,
    testing::Values(DriveCase{"Letter", "E", 'E', ""}, DriveCase{"LowerCaseLetter", "e", 'E', ""},
                    DriveCase{"LetterAndColon", "E:", 'E', ""},
                    DriveCase{"LowerCaseWithColon", "e:", 'E', ""},
                    DriveCase{"RootLetter", "C", 'C', ""},
                    DriveCase{"MountPath", "/media/stick", 'E', ""},
                    DriveCase{"MountPathWithTrailingSlashes", "/media/stick//", 'E', ""},
                    DriveCase{"Root", "/", 'C', ""},
                    DriveCase{"UnknownLetter", "Q:", '\0', "no drive Q: on this system"},
                    DriveCase{"PathThatDoesNotExist", "/media/stick/no such folder", '\0',
                              "'/media/stick/no such folder' does not exist"},
                    DriveCase{"LongerThanALetter", "EF", '\0', "'EF' does not exist"},
                    DriveCase{"LetterWithBackslash", "E:\\", '\0', "'E:\\' does not exist"},
                    DriveCase{"NotALetter", "5:", '\0', "'5:' does not exist"}),
    [](const testing::TestParamInfo<DriveCase>& param) { return param.param.name; });

class ChooseDriveOnDisk : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so pattern then holds the folder's name. canonical
        // resolves any link in the path, so later paths compare with the table's.
        char pattern[] = "/tmp/orvalin-drive-arg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = fs::canonical(pattern);
        fs::create_directory(base / "mount");
        fs::create_directory_symlink(base / "mount", base / "link");
        // The table holds the mount folder's resolved path; the link is a second way to reach the
        // same folder.
        drives = DriveTable({{'F', (base / "mount").native(), "mount (F:)", "tmpfs", "tmpfs", 3}});
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path base;
    DriveTable drives;
};

TEST_F(ChooseDriveOnDisk, PathsThatLeadToTheMountRootNameTheDrive) {
    // Each path leads to the mount folder: through the link, with a trailing dot, and through a
    // '..' step.
    for (const fs::path& path :
         {base / "link", base / "link" / ".", base / "mount" / ".." / "mount"}) {
        const DriveChoice choice = chooseDrive(drives, path.native());
        ASSERT_NE(choice.drive, nullptr) << path;
        EXPECT_EQ(choice.drive->letter, 'F');
    }
}

TEST_F(ChooseDriveOnDisk, AFolderInsideTheDriveIsNotItsRoot) {
    // sub is created so the path exists, and it is then reached through the link.
    fs::create_directory(base / "mount" / "sub");
    const std::string folder = (base / "link" / "sub").native();
    const DriveChoice choice = chooseDrive(drives, folder);
    EXPECT_EQ(choice.drive, nullptr);
    EXPECT_EQ(choice.error, "'" + folder + "' is not the root folder of a drive");
}

// A mistyped path is told as such, not as a folder that is no drive's root.
TEST_F(ChooseDriveOnDisk, APathThatDoesNotExistIsToldSo) {
    // None of these exists: sub is not made in this test, mnt is not the mount folder's name, and
    // link/a/b goes below a folder that is missing.
    for (const fs::path& path : {base / "mount" / "sub", base / "mnt", base / "link" / "a" / "b"}) {
        EXPECT_EQ(chooseDrive(drives, path.native()).error,
                  "'" + path.native() + "' does not exist")
            << path;
    }
}

} // namespace
