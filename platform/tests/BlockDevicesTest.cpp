/*
 * Checks mediumKindOf against a fake sysfs and udev database built in a temporary folder: the
 * fixture lays out disks, partitions, an optical drive, a loop device and two mapped volumes with
 * their slaves, and each case pairs a device number with the kind expected.
 */
#include "platform/posix/BlockDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/sysmacros.h>

namespace {

namespace fs = std::filesystem;

struct DeviceCase {
    const char* what;
    std::uint64_t deviceId;
    DriveKind kind;
};

void PrintTo(const DeviceCase& device, std::ostream* out) {
    *out << device.what;
}

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A small sysfs and udev database as the kernel and udev lay them out: /sys/dev/block/M:m links
// to the device's folder, a partition's folder sits in its disk's and holds "partition".
class DeviceFoldersFixture {
public:
    // mkdtemp swaps the trailing XXXXXX in the copied pattern for a fresh name and creates the
    // folder; root_ then takes that name.
    DeviceFoldersFixture() : root_(fs::temp_directory_path() / "orvalin-sysfs-XXXXXX") {
        std::string pattern = root_.string();
        root_ = ::mkdtemp(pattern.data());
        folders.sysfs = (root_ / "sys").string();
        folders.udevData = (root_ / "udev").string();
        const std::string pci = "devices/pci0000:00/";
        // The USB stick's removable flag reads 0, yet its partition 8:17 is expected to be
        // Removable; its path runs through a usb2 folder.
        disk("8:16", pci + "0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "0",
             "sdb1", "8:17");
        disk("8:32", pci + "0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sdc", "1");
        disk("259:0", pci + "0000:00:1d.0/0000:03:00.0/nvme/nvme0/nvme0n1", "0", "nvme0n1p2",
             "259:2");
        disk("11:0", pci + "0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sr0", "1");
        // sdd sits on an ATA port and is not removable; only the udev entry for its partition
        // 8:49, which says ID_BUS=usb, makes it Removable.
        disk("8:48", pci + "0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0/block/sdd", "0", "sdd1",
             "8:49");
        write(root_ / "udev/b8:49", "S:disk/by-id/usb-Samsung_T7\nE:ID_BUS=usb\nE:ID_TYPE=disk\n");
        disk("7:0", "devices/virtual/block/loop0", "0");
        // An encrypted volume on the stick's partition, and one spread over two disks.
        disk("254:0", "devices/virtual/block/dm-0", "0");
        slave("devices/virtual/block/dm-0", "sdb1", "8:17");
        // dm-1 has one removable slave and one fixed one, and the cases expect Fixed for it; dm-0,
        // whose only slave is the stick's partition, is expected to be Removable.
        disk("254:1", "devices/virtual/block/dm-1", "0");
        slave("devices/virtual/block/dm-1", "sdc", "8:32");
        slave("devices/virtual/block/dm-1", "nvme0n1p2", "259:2");
    }
    ~DeviceFoldersFixture() { fs::remove_all(root_); }
    DeviceFoldersFixture(const DeviceFoldersFixture&) = delete;
    DeviceFoldersFixture& operator=(const DeviceFoldersFixture&) = delete;

    DeviceFolders folders;

private:
    // Writes the removable flag and the device link, and nests an optional partition folder, with
    // its own link, inside the disk's.
    void disk(const std::string& node, const std::string& path, const std::string& removable,
              const std::string& partition = {}, const std::string& partitionNode = {}) {
        const fs::path folder = root_ / "sys" / path;
        write(folder / "removable", removable + "\n");
        link(node, folder);
        if (!partition.empty()) {
            write(folder / partition / "partition", "1\n");
            link(partitionNode, folder / partition);
        }
    }
    void slave(const std::string& path, const std::string& name, const std::string& node) {
        const fs::path slaves = root_ / "sys" / path / "slaves";
        fs::create_directories(slaves);
        // Needs link() for node to have run first: canonical follows that symlink to the real
        // folder, so slaves come after their disks in the constructor.
        const fs::path target = fs::canonical(root_ / "sys/dev/block" / node);
        fs::create_directory_symlink(fs::relative(target, slaves), slaves / name);
    }
    void link(const std::string& node, const fs::path& folder) {
        const fs::path links = root_ / "sys/dev/block";
        fs::create_directories(links);
        // Relative links, as the kernel makes them, stay valid inside the temporary root.
        fs::create_directory_symlink(fs::relative(folder, links), links / node);
    }

    fs::path root_;
};

class BlockDevicesTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(BlockDevicesTest, KindOfTheMediumComesFromTheDisk) {
    const DeviceFoldersFixture fixture;
    const DeviceCase& device = GetParam();
    EXPECT_EQ(mediumKindOf("/dev/whatever", device.deviceId, fixture.folders), device.kind);
}

// The device 8:64 has no link under sys/dev/block, and the case expects Fixed for it.
INSTANTIATE_TEST_SUITE_P(
    Disks, BlockDevicesTest,
    testing::Values(
        DeviceCase{"partition of a USB stick that does not call itself removable", makedev(8, 17),
                   DriveKind::Removable},
        DeviceCase{"whole disk with the removable flag", makedev(8, 32), DriveKind::Removable},
        DeviceCase{"partition of an NVMe disk", makedev(259, 2), DriveKind::Fixed},
        DeviceCase{"CD or DVD drive", makedev(11, 0), DriveKind::Optical},
        DeviceCase{"disk udev puts on a USB bus", makedev(8, 49), DriveKind::Removable},
        DeviceCase{"loop device", makedev(7, 0), DriveKind::Fixed},
        DeviceCase{"encrypted volume on a USB stick", makedev(254, 0), DriveKind::Removable},
        DeviceCase{"volume over two disks", makedev(254, 1), DriveKind::Fixed},
        DeviceCase{"device sysfs does not know", makedev(8, 64), DriveKind::Fixed}));

TEST(BlockDevices, AFileSystemWithoutADeviceIsFixed) {
    const DeviceFoldersFixture fixture;
    // Major number 0 has no sysfs entry; neither tmpfs, which is no path, nor the character device
    // /dev/fuse yields anything but Fixed.
    EXPECT_EQ(mediumKindOf("tmpfs", makedev(0, 40), fixture.folders), DriveKind::Fixed);
    EXPECT_EQ(mediumKindOf("/dev/fuse", makedev(0, 41), fixture.folders), DriveKind::Fixed);
}

} // namespace
