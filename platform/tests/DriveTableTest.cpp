/*
 * Tests how mountinfo text becomes a DriveTable: which entries are drives, how letters are handed
 * out, how names, device ids and kinds are found, plus parseMountInfo and mountedReadOnly on their
 * own. Each test builds its lines with mountLine and passes them to driveTableFromMountInfo, with
 * a MountLookups when labels, device ids or medium kinds must come from the test rather than the
 * system. Only the last DriveTable test reads the real mount table.
 */
#include "platform/posix/MountDriveTable.h"
#include "platform/posix/MountInfo.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// One line in mountinfo's layout: id, parent 1, device, root, mount path, options, one optional
// field, the '-' separator, type, source and super options; mountLine(30, "8:17", "/media/a",
// "vfat", "/dev/sdb1") gives "30 1 8:17 / /media/a rw,relatime shared:1 - vfat /dev/sdb1 rw".
std::string mountLine(int id, const std::string& device, const std::string& mountPath,
                      const std::string& fileSystem, const std::string& source,
                      const std::string& root = "/") {
    return std::to_string(id) + " 1 " + device + " " + root + " " + mountPath +
           " rw,relatime shared:1 - " + fileSystem + " " + source + " rw\n";
}

// The root file system, on device 254:1; tests that expect a C drive include it.
const std::string RootLine = mountLine(20, "254:1", "/", "ext4", "/dev/sda2");

struct MountCase {
    const char* mountPath;
    const char* fileSystem;
    const char* source;
    bool drive;
};

class DriveSelectionTest : public testing::TestWithParam<MountCase> {};

TEST_P(DriveSelectionTest, KeepsRealVolumesAndLeavesOutTheSystemsOwn) {
    const MountCase& mount = GetParam();
    // Every case is one mount on device 0:40 after the root; only path, type and source vary.
    const DriveTable table = driveTableFromMountInfo(
        RootLine + mountLine(30, "0:40", mount.mountPath, mount.fileSystem, mount.source));
    EXPECT_EQ(table.findByMountPath(mount.mountPath) != nullptr, mount.drive)
        << mount.fileSystem << " on " << mount.mountPath;
}

// System mounts are left out: kernel file systems, tmpfs under /dev and /run, snap images,
// container layers, overlays and /boot. Volumes under /media and /run/media, other data mounts,
// /home, /tmp, a tmpfs named ramdisk and network shares are kept. /run/mediafiles, /runner and
// /devices show that /run/media, /run and /dev match only as whole path parts, and /var/lib/docker
// is left out even on its own disk.
INSTANTIATE_TEST_SUITE_P(
    Table, DriveSelectionTest,
    testing::Values(
        MountCase{"/proc", "proc", "proc", false}, MountCase{"/sys", "sysfs", "sysfs", false},
        MountCase{"/sys/fs/cgroup", "cgroup2", "cgroup2", false},
        MountCase{"/dev/pts", "devpts", "devpts", false},
        MountCase{"/dev", "devtmpfs", "udev", false},
        MountCase{"/sys/kernel/debug", "debugfs", "debugfs", false},
        MountCase{"/sys/kernel/tracing", "tracefs", "tracefs", false},
        MountCase{"/sys/kernel/security", "securityfs", "securityfs", false},
        MountCase{"/sys/fs/bpf", "bpf", "bpf", false},
        MountCase{"/dev/mqueue", "mqueue", "mqueue", false},
        MountCase{"/sys/kernel/config", "configfs", "configfs", false},
        MountCase{"/sys/fs/fuse/connections", "fusectl", "fusectl", false},
        MountCase{"/proc/sys/fs/binfmt_misc", "binfmt_misc", "binfmt_misc", false},
        MountCase{"/proc/sys/fs/binfmt_misc", "autofs", "systemd-1", false},
        MountCase{"/net", "autofs", "auto.net", false},
        MountCase{"/dev/hugepages", "hugetlbfs", "hugetlbfs", false},
        MountCase{"/sys/fs/pstore", "pstore", "pstore", false},
        MountCase{"/run/snapd/ns/lxd.mnt", "nsfs", "nsfs", false},
        MountCase{"/snap/core22/1380", "squashfs", "/dev/loop3", false},
        MountCase{"/dev/shm", "tmpfs", "tmpfs", false}, MountCase{"/run", "tmpfs", "tmpfs", false},
        MountCase{"/run/lock", "tmpfs", "tmpfs", false},
        MountCase{"/run/user/1000", "tmpfs", "tmpfs", false},
        MountCase{"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse", false},
        MountCase{"/run/media/anna/STICK", "vfat", "/dev/sdb1", true},
        MountCase{"/run/media/anna/Backup", "fuseblk", "/dev/sdc1", true},
        MountCase{"/run/mediafiles", "ext4", "/dev/sdg1", false},
        MountCase{"/media/anna/CARD", "exfat", "/dev/mmcblk0p1", true},
        MountCase{"/boot/efi", "vfat", "/dev/sda1", false},
        MountCase{"/boot", "ext4", "/dev/sda1", false},
        MountCase{"/snap/firefox/5091", "squashfs", "/dev/loop2", false},
        MountCase{"/var/snap/firefox/common/host-hunspell", "ext4", "/dev/sda2", false},
        MountCase{"/var/lib/docker/overlay2/3f9b/merged", "overlay", "overlay", false},
        MountCase{"/var/lib/docker/containers/8c2f/mounts/shm", "tmpfs", "shm", false},
        MountCase{"/var/lib/docker", "xfs", "/dev/sdc1", false},
        MountCase{"/mnt/merged", "overlay", "overlay", false},
        MountCase{"/mnt/layers", "aufs", "none", false},
        MountCase{"/mnt/build", "fuse.fuse-overlayfs", "fuse-overlayfs", false},
        MountCase{"/var/backups", "ext4", "/dev/sde1", true},
        MountCase{"/snapshots", "btrfs", "/dev/sdf1", true},
        MountCase{"/srv/data", "xfs", "/dev/sdb1", true},
        MountCase{"/home", "btrfs", "/dev/sda3", true},
        MountCase{"/mnt/ram", "tmpfs", "ramdisk", true}, MountCase{"/tmp", "tmpfs", "tmpfs", true},
        MountCase{"/mnt/share", "nfs4", "server:/export", true},
        MountCase{"/mnt/smb", "cifs", "//server/share", true},
        MountCase{"/runner", "ext4", "/dev/sdd1", true},
        MountCase{"/devices", "ext4", "/dev/sdd2", true}));

// The drives' letters in the order drives() gives them.
std::string lettersOf(const DriveTable& table) {
    std::string letters;
    for (const Drive& drive : table.drives()) {
        letters += drive.letter;
    }
    return letters;
}

// count ext4 mounts at /mnt/d0, /mnt/d1 and so on, each on its own device 8:i, so none is a second
// mount of another.
std::string manyMounts(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += mountLine(100 + i, "8:" + std::to_string(i), "/mnt/d" + std::to_string(i), "ext4",
                          "/dev/sdx" + std::to_string(i));
    }
    return text;
}

TEST(DriveTable, RootIsCAndTheOthersFollowFromDInTableOrder) {
    // Root is C though it comes third; the others take D and E in line order, and /proc takes no
    // letter.
    const std::string text = mountLine(30, "8:17", "/media/a", "vfat", "/dev/sdb1") +
                             mountLine(31, "0:5", "/proc", "proc", "proc") + RootLine +
                             mountLine(32, "8:33", "/media/b", "vfat", "/dev/sdc1");
    const DriveTable table = driveTableFromMountInfo(text);
    EXPECT_EQ(lettersOf(table), "CDE");
    EXPECT_EQ(table.find('C')->mountPath, "/");
    EXPECT_EQ(table.find('D')->mountPath, "/media/a");
    EXPECT_EQ(table.find('E')->mountPath, "/media/b");
}

TEST(DriveTable, AfterZComeAAndBThenNoMoreDrives) {
    // 31 mounts: root takes C, d0 to d22 take D to Z, d23 and d24 wrap round to A and B, and d25
    // to d29 get no drive.
    const DriveTable table = driveTableFromMountInfo(RootLine + manyMounts(30));
    ASSERT_EQ(table.drives().size(), 26U);
    EXPECT_EQ(lettersOf(table), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(table.find('Z')->mountPath, "/mnt/d22");
    EXPECT_EQ(table.find('A')->mountPath, "/mnt/d23");
    EXPECT_EQ(table.find('B')->mountPath, "/mnt/d24");
    EXPECT_EQ(table.findByMountPath("/mnt/d25"), nullptr);
}

TEST(DriveTable, WithoutRootTheLetterCStaysFree) {
    // Without a root entry C is skipped and lettering still starts at D.
    const DriveTable table = driveTableFromMountInfo(manyMounts(2));
    EXPECT_EQ(lettersOf(table), "DE");
}

TEST(DriveTable, FindTakesEitherCaseAndUnknownLettersGiveNothing) {
    const DriveTable table = driveTableFromMountInfo(RootLine + manyMounts(1));
    // find ignores case; a letter with no drive and '\0' both give null.
    ASSERT_NE(table.find('d'), nullptr);
    EXPECT_EQ(table.find('d'), table.find('D'));
    EXPECT_EQ(table.find('Q'), nullptr);
    EXPECT_EQ(table.find('\0'), nullptr);
}

TEST(DriveTable, EscapedMountPathsAreDecoded) {
    const DriveTable table = driveTableFromMountInfo(
        RootLine +
        mountLine(30, "8:17", "/run/media/anna/My\\040Stick\\011x\\134y", "vfat", "/dev/sdb1"));
    ASSERT_EQ(table.drives().size(), 2U);
    // mountinfo escapes space, tab and backslash as \040, \011 and \134; the display name is the
    // decoded last path part with " (D:)".
    EXPECT_EQ(table.find('D')->mountPath, "/run/media/anna/My Stick\tx\\y");
    EXPECT_EQ(table.find('D')->displayName, "My Stick\tx\\y (D:)");
}

TEST(DriveTable, DisplayNameIsTheLabelOrTheLastPartOfThePath) {
    // Labels from the lookup lose their surrounding spaces; a mount with none is named by its last
    // path part, and root without a label is "File System".
    const std::map<std::string, std::string> labels = {{"/dev/sdb1", "  HOLIDAY  "},
                                                       {"/dev/sda2", "debian"}};
    MountLookups lookups;
    lookups.volumeLabel = [&](const std::string& source) {
        const auto found = labels.find(source);
        return found == labels.end() ? std::string() : found->second;
    };
    const std::string text =
        RootLine + mountLine(30, "8:17", "/media/x", "vfat", "/dev/sdb1") +
        mountLine(31, "8:33", "/media/anna/Work\\040Files", "ext4", "/dev/sdc1") +
        mountLine(32, "0:50", "/mnt/ram", "tmpfs", "tmpfs");
    const DriveTable labelled = driveTableFromMountInfo(text, lookups);
    EXPECT_EQ(labelled.find('C')->displayName, "debian (C:)");
    EXPECT_EQ(labelled.find('D')->displayName, "HOLIDAY (D:)");
    EXPECT_EQ(labelled.find('E')->displayName, "Work Files (E:)");
    EXPECT_EQ(labelled.find('F')->displayName, "ram (F:)");

    const DriveTable unlabelled = driveTableFromMountInfo(text);
    EXPECT_EQ(unlabelled.find('C')->displayName, "File System (C:)");
    EXPECT_EQ(unlabelled.find('D')->displayName, "x (D:)");
}

TEST(DriveTable, DeviceIdComesFromTheMountRootOrElseTheTable) {
    const std::string text = RootLine + mountLine(30, "8:17", "/media/x", "vfat", "/dev/sdb1");
    // Without a lookup the id is the mountinfo device 8:17 packed by makedev; a lookup answer for
    // the mount path wins, and nullopt falls back to the table, as C shows.
    EXPECT_EQ(driveTableFromMountInfo(text).find('D')->deviceId, makedev(8, 17));

    MountLookups lookups;
    lookups.deviceId = [](const std::string& path) -> std::optional<std::uint64_t> {
        if (path == "/media/x") {
            return 4242;
        }
        return std::nullopt;
    };
    const DriveTable table = driveTableFromMountInfo(text, lookups);
    EXPECT_EQ(table.find('D')->deviceId, 4242U);
    EXPECT_EQ(table.find('C')->deviceId, makedev(254, 1));
}

TEST(DriveTable, KeepsTypeAndSourceOfTheEntry) {
    const DriveTable table = driveTableFromMountInfo(
        RootLine + mountLine(30, "7:0", "/tmp/stick", "fuseblk", "/dev/loop0"));
    // Type and source are copied as written, even where fuseblk sits on a loop device.
    EXPECT_EQ(table.find('D')->fileSystem, "fuseblk");
    EXPECT_EQ(table.find('D')->source, "/dev/loop0");
}

// A mount on top of another hides it; the path leads to the upper file system only.
TEST(DriveTable, AMountOnTheSamePathReplacesTheHiddenOne) {
    const std::string text = RootLine + mountLine(30, "8:17", "/media/x", "vfat", "/dev/sdb1") +
                             mountLine(31, "8:33", "/media/y", "vfat", "/dev/sdc1") +
                             mountLine(32, "8:49", "/media/x", "ext4", "/dev/sdd1");
    // The second /media/x mount takes over D with its own source and device, and /media/y keeps E.
    const DriveTable table = driveTableFromMountInfo(text);
    EXPECT_EQ(lettersOf(table), "CDE");
    EXPECT_EQ(table.find('D')->source, "/dev/sdd1");
    EXPECT_EQ(table.find('D')->deviceId, makedev(8, 49));
}

// Bind mounts of a folder show part of a file system that is a drive elsewhere already.
TEST(DriveTable, OnlyMountsOfAWholeFileSystemAreDrivesButRootAlwaysIs) {
    // Roots other than "/" are mounts of a folder inside a file system: /export/share and /home
    // are left out, while the root mount is kept as C though its root is /@.
    const std::string text = mountLine(20, "0:33", "/", "btrfs", "/dev/sda2", "/@") +
                             mountLine(30, "8:17", "/export/share", "xfs", "/dev/sdb1", "/share") +
                             mountLine(31, "8:33", "/media/x", "vfat", "/dev/sdc1") +
                             mountLine(32, "0:33", "/home", "btrfs", "/dev/sda2", "/@home");
    const DriveTable table = driveTableFromMountInfo(text);
    EXPECT_EQ(lettersOf(table), "CD");
    EXPECT_EQ(table.find('C')->mountPath, "/");
    EXPECT_EQ(table.find('D')->mountPath, "/media/x");
}

TEST(DriveTable, AFileSystemMountedTwiceIsOneDriveAtItsFirstMount) {
    // Device 254:1 comes first at /mnt/rootfs, yet the root mount keeps it and /mnt/rootfs gets
    // nothing; 8:17 is a drive only at /srv/data, its earlier mount.
    const std::string text = mountLine(29, "254:1", "/mnt/rootfs", "ext4", "/dev/sda2") + RootLine +
                             mountLine(30, "8:17", "/srv/data", "xfs", "/dev/sdb1") +
                             mountLine(31, "8:17", "/home/ops/data", "xfs", "/dev/sdb1") +
                             mountLine(32, "8:33", "/media/x", "vfat", "/dev/sdc1");
    const DriveTable table = driveTableFromMountInfo(text);
    EXPECT_EQ(lettersOf(table), "CDE");
    EXPECT_EQ(table.find('C')->mountPath, "/");
    EXPECT_EQ(table.find('D')->mountPath, "/srv/data");
    EXPECT_EQ(table.find('E')->mountPath, "/media/x");
}

TEST(DriveTable, KindComesFromTheFileSystemOrElseTheMedium) {
    MountLookups lookups;
    std::vector<std::string> asked;
    // The lookup records each source it is asked about and calls only 8:17 Removable.
    lookups.mediumKind = [&asked](const std::string& source, std::uint64_t deviceId) {
        asked.push_back(source);
        return deviceId == makedev(8, 17) ? DriveKind::Removable : DriveKind::Fixed;
    };
    const std::string text = RootLine + mountLine(30, "8:17", "/media/x", "vfat", "/dev/sdb1") +
                             mountLine(31, "0:50", "/mnt/nas", "nfs4", "nas:/export") +
                             mountLine(32, "11:0", "/media/dvd", "iso9660", "/dev/sr0") +
                             mountLine(33, "0:51", "/mnt/pi", "fuse.sshfs", "pi@pi:/") +
                             mountLine(34, "0:52", "/mnt/card", "fuseblk", "/dev/sdc1");
    const DriveTable table = driveTableFromMountInfo(text, lookups);
    EXPECT_EQ(table.find('C')->kind, DriveKind::Fixed);
    EXPECT_EQ(table.find('D')->kind, DriveKind::Removable);
    EXPECT_EQ(table.find('E')->kind, DriveKind::Network);
    EXPECT_EQ(table.find('F')->kind, DriveKind::Optical);
    EXPECT_EQ(table.find('G')->kind, DriveKind::Network);
    EXPECT_EQ(table.find('H')->kind, DriveKind::Fixed);
    // Network types and iso9660 decide the kind on their own, so mediumKind is asked only for
    // root, the vfat and the fuseblk mount, in table order; without the lookup D is Fixed.
    EXPECT_EQ(asked, (std::vector<std::string>{"/dev/sda2", "/dev/sdb1", "/dev/sdc1"}));
    EXPECT_EQ(driveTableFromMountInfo(text).find('D')->kind, DriveKind::Fixed);
}

TEST(DriveTable, MalformedLinesAreLeftOut) {
    // Left out: a single word, a line ending at the separator, a device that is not major:minor,
    // and an empty line.
    const std::string text = "garbage\n" + RootLine + "31 1 8:1 / /media/cut rw -\n" +
                             "32 1 nodevice / /media/bad rw - ext4 /dev/sdz rw\n\n" +
                             mountLine(33, "8:2", "/media/good", "ext4", "/dev/sdy");
    const DriveTable table = driveTableFromMountInfo(text);
    EXPECT_EQ(lettersOf(table), "CD");
    EXPECT_EQ(table.find('D')->mountPath, "/media/good");
}

TEST(MountInfo, OptionalFieldsBeforeTheSeparatorAreSkipped) {
    // The fields after '-' are found by the separator, however many optional fields such as
    // master:1 and shared:7 come before it.
    const std::vector<MountEntry> entries = parseMountInfo(
        "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 - ext3 /dev/root rw,errors=continue");
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].mountPath, "/mnt2");
    EXPECT_EQ(entries[0].fileSystem, "ext3");
    EXPECT_EQ(entries[0].source, "/dev/root");
}

TEST(DriveTable, ReadSystemMakesRootDriveCWithTheRootsDevice) {
    // Reads this machine's mount table; C must be "/" with the device stat reports for it, and
    // /proc must not be a drive.
    const DriveTable table = DriveTable::readSystem();
    const Drive* root = table.find('C');
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mountPath, "/");
    struct stat info {};
    ASSERT_EQ(::stat("/", &info), 0);
    EXPECT_EQ(root->deviceId, static_cast<std::uint64_t>(info.st_dev));
    EXPECT_EQ(table.findByMountPath("/proc"), nullptr);
}

// A file system that met an error of its own stays mounted "rw" but takes no writes: only its
// super options say so.
TEST(MountedReadOnly, TheMountsOrTheFileSystemsOptionsTell) {
    // Mount options and super options in turn: a rw/rw, b ro/rw, c rw with emergency_ro, d rw/ro,
    // e a fuseblk rw/rw; only b, c and d read as read-only.
    const std::string table =
        "36 25 7:0 / /media/a rw,relatime - ext4 /dev/loop0 rw\n"
        "37 25 7:1 / /media/b ro,relatime - vfat /dev/loop1 rw,fmask=0022\n"
        "38 25 7:2 / /media/c rw,relatime - ext4 /dev/loop2 rw,errors=remount-ro,emergency_ro\n"
        "39 25 7:3 / /media/d rw,relatime - ext4 /dev/loop3 ro,errors=remount-ro\n"
        "40 25 0:50 / /media/e rw,nosuid shared:9 - fuseblk /dev/loop4 rw,user_id=0\n";
    std::vector<bool> readOnly;
    for (const MountEntry& entry : parseMountInfo(table)) {
        readOnly.push_back(mountedReadOnly(entry));
    }
    EXPECT_EQ(readOnly, std::vector<bool>({false, true, true, true, false}));
}

} // namespace
