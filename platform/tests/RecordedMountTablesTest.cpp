// Mount tables recorded on desktops and a server, each with a USB stick plugged in, and the
// drives a user of each should be offered.
#include "platform/posix/MountDriveTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <sys/sysmacros.h>

namespace {

// One recorded mountinfo file, with the labels and removable devices the lookups answer, and the
// drive lines expected in order.
struct RecordedTable {
    const char* file;
    std::map<std::string, std::string> labels; // by source device
    std::vector<std::uint64_t> removable;      // device numbers of removable disks
    std::vector<std::string> drives;           // as driveLine() gives them
};

// GoogleTest prints a failing parameter through this function, so a failure shows just the file
// name.
void PrintTo(const RecordedTable& table, std::ostream* out) {
    *out << table.file;
}

// Fixed breaks out to the shared return, so a value outside the enum also prints as "fixed".
const char* kindName(DriveKind kind) {
    switch (kind) {
    case DriveKind::Removable:
        return "removable";
    case DriveKind::Optical:
        return "optical";
    case DriveKind::Network:
        return "network";
    case DriveKind::Fixed:
        break;
    }
    return "fixed";
}

// Gives lines such as "STICK (F:) at /mnt/usb, removable".
std::string driveLine(const Drive& drive) {
    return drive.displayName + " at " + drive.mountPath + ", " + kindName(drive.kind);
}

std::string recorded(const std::string& file) {
    std::ifstream in(std::string(ORVALIN_MOUNT_TABLES) + "/" + file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordedMountTableTest : public testing::TestWithParam<RecordedTable> {};

TEST_P(RecordedMountTableTest, OffersTheDrivesAFileManagerShows) {
    const RecordedTable& table = GetParam();
    const std::string text = recorded(table.file);
    ASSERT_FALSE(text.empty()) << table.file;
    MountLookups lookups;
    // A source without a recorded label gets an empty label.
    lookups.volumeLabel = [&table](const std::string& source) {
        const auto label = table.labels.find(source);
        return label == table.labels.end() ? std::string() : label->second;
    };
    // Only the listed device numbers are removable and all others are Fixed. The optical and
    // network kinds in the expected lines therefore come from driveTableFromMountInfo itself.
    lookups.mediumKind = [&table](const std::string&, std::uint64_t deviceId) {
        const bool removable = std::find(table.removable.begin(), table.removable.end(),
                                         deviceId) != table.removable.end();
        return removable ? DriveKind::Removable : DriveKind::Fixed;
    };
    const DriveTable found = driveTableFromMountInfo(text, lookups);
    std::vector<std::string> drives;
    for (const Drive& drive : found.drives()) {
        drives.push_back(driveLine(drive));
    }
    // ElementsAreArray checks the order too, so the drive letters assigned from C: onward must
    // match.
    EXPECT_THAT(drives, testing::ElementsAreArray(table.drives));
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RecordedMountTableTest,
    testing::Values(
        RecordedTable{"debian-desktop.mountinfo",
                      {{"/dev/sdb1", "STICK"}, {"/dev/sr0", "Debian 12.5.0 amd64 n"}},
                      {makedev(8, 16), makedev(8, 17)},
                      {"File System (C:) at /, fixed", "home (D:) at /home, fixed",
                       "Debian 12.5.0 amd64 n (E:) at /media/anna/Debian 12.5.0 amd64 n, optical",
                       "STICK (F:) at /media/anna/STICK, removable"}},
        RecordedTable{
            "ubuntu-desktop.mountinfo",
            {{"/dev/sda1", "STICK"}},
            {makedev(8, 1)},
            {"File System (C:) at /, fixed", "STICK (D:) at /media/anna/STICK, removable"}},
        RecordedTable{"container-host.mountinfo",
                      {{"/dev/sdb1", "data"}, {"/dev/sdd1", "STICK"}},
                      {makedev(8, 49)},
                      {"File System (C:) at /, fixed", "data (D:) at /srv/data, fixed",
                       "backup (E:) at /mnt/backup, network",
                       "STICK (F:) at /mnt/usb, removable"}}),
    [](const testing::TestParamInfo<RecordedTable>& machine) {
        // The name is the file name up to its first dot with hyphens turned into underscores,
        // since GoogleTest names take neither, so "container-host.mountinfo" gives
        // "container_host".
        std::string name = machine.param.file;
        name = name.substr(0, name.find('.'));
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
