/*
 * Checks the text table driveListLines builds: a heading, then one row per drive. Each row's size
 * and free figures are asked of the device and grouped with commas. Every column is padded to its
 * widest cell. The fake device answers only drive number 5 and records each number it is asked
 * for, which shows which drives were queried.
 */
#include "cli/DriveList.h"
#include "engine/tests/FakeDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

// Answers the volume queries per drive number, as a real system would.
class Volumes : public FakeDevice {
public:
    Volumes() : FakeDevice(0) {}
    std::int64_t DiskFree(int driveNum) override {
        asked.push_back(driveNum);
        // Any drive but number 5 gets -1, which the list prints unchanged, as the C row shows.
        return driveNum == 5 ? 1536 : -1;
    }
    std::int64_t DiskSize(int driveNum) override {
        asked.push_back(driveNum);
        return driveNum == 5 ? 4194304 : -1;
    }
    // Every drive number asked, for free space and size alike, in the order asked.
    std::vector<int> asked;
};

// E gets figures although its last field is 2, so E is asked as number 5. Its name is 13 bytes,
// yet with 2 spaces it fills the 14-wide Name column: widths count the escaped two-byte pair as
// one column.
TEST(DriveList, ShowsEveryDriveWithGroupedSizesInAlignedColumns) {
    Volumes volumes;
    const std::vector<Drive> drives{
        {'C', "/", "vda (C:)", "ext4", "/dev/vda", 1},
        {'E', "/media/Sch\xC3\xBCler", "Sch\xC3\xBCler (E:)", "vfat", "/dev/sdb1", 2}};
    EXPECT_THAT(
        driveListLines(drives, volumes),
        ElementsAre(
            "Drive  Name          Mount path      Size (bytes)  Free (bytes)",
            "C:     vda (C:)      /                         -1            -1",
            "E:     Sch\xC3\xBCler (E:)  /media/Sch\xC3\xBCler     4,194,304         1,536"));
}

// Asking a drive that did not answer would keep the list waiting as long as the drive does.
TEST(DriveList, DriveNotAnsweringIsShownWithoutAskingForItsFigures) {
    Volumes volumes;
    Drive stuck{'F', "/mnt/nfs", "nfs (F:)", "nfs4", "server:/", 3, DriveKind::Network};
    stuck.answering = false;
    const std::vector<Drive> drives{{'E', "/media/E", "E (E:)", "vfat", "/dev/sdb1", 2}, stuck};
    // The figure columns widen to the 13 characters of "not answering".
    EXPECT_THAT(driveListLines(drives, volumes),
                ElementsAre("Drive  Name      Mount path   Size (bytes)   Free (bytes)",
                            "E:     E (E:)    /media/E        4,194,304          1,536",
                            "F:     nfs (F:)  /mnt/nfs    not answering  not answering"));
    // Two queries, both for E; F, marked not answering, was never asked.
    EXPECT_THAT(volumes.asked, ElementsAre(5, 5));
}

TEST(DriveList, NoDrivesGiveTheHeadingOnly) {
    Volumes volumes;
    // With no rows, each column is as wide as its heading word.
    EXPECT_THAT(driveListLines({}, volumes),
                ElementsAre("Drive  Name  Mount path  Size (bytes)  Free (bytes)"));
}

} // namespace
