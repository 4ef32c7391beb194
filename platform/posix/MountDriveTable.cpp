/*
 * Turns the mount table into the drives a file manager would show, lettered as on Windows.
 * driveMounts keeps, in this order, the last mount on each path, the mounts that may be drives,
 * and the first mount of each file system; "/" becomes C: and the others take letters from
 * lettersOf. readSystem reads /proc/self/mountinfo, asks the drives' mount roots through
 * readMountRoots with a one-second bound, and builds lookups from those answers, the block devices
 * and the letter state file; driveTableFromMountInfo then applies the lookups to the same text, so
 * it is parsed twice.
 */
#include "MountDriveTable.h"

#include "BlockDevices.h"
#include "LetterState.h"
#include "MountInfo.h"
#include "MountRoots.h"
#include "platform/VolumeLabels.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Matched exactly against the mount's file system type; mounts of these are never drives, whatever
// their path.
constexpr std::string_view PseudoFileSystems[] = {
    "proc",       "sysfs",  "cgroup", "cgroup2",  "devpts",   "debugfs",     "tracefs",
    "securityfs", "bpf",    "mqueue", "configfs", "fusectl",  "binfmt_misc", "autofs",
    "hugetlbfs",  "pstore", "nsfs",   "squashfs", "devtmpfs", "efivarfs",    "selinuxfs",
    "rpc_pipefs", "nfsd",   "sockfs", "pipefs"};

// Layers of containers' file systems: what they hold lives on another drive already.
constexpr std::string_view ContainerFileSystems[] = {"overlay", "aufs", "fuse-overlayfs",
                                                     "fuse.fuse-overlayfs", "shiftfs"};

// Mounts of these types are Network drives before any medium lookup is made; the optical types are
// checked next.
constexpr std::string_view NetworkFileSystems[] = {
    "nfs", "nfs4", "cifs",      "smb3",           "smbfs", "fuse.sshfs", "9p",
    "afs", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.rclone"};

constexpr std::string_view OpticalFileSystems[] = {"iso9660", "udf"};

// Folders where the system, its boot loader, snaps and containers mount what they need. Under
// /run only the desktop's removable media are the user's.
constexpr std::string_view SystemFolders[] = {"/boot", "/snap", "/var/lib", "/var/snap",
                                              "/sys",  "/proc", "/dev",     "/run"};

// Exact comparison: "fuse.sshfs" matches only itself, not "fuse".
template <typename Value> bool isOneOf(const Value& value, const auto& values) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

// The check after the prefix keeps "/bootstrap" from counting as under "/boot";
// "/run/media/user/usb" is under "/run/media", "/run/mediax" is not.
bool isUnder(std::string_view path, std::string_view folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

bool isSystemPath(std::string_view path) {
    // Checked first because "/run" is among SystemFolders; removable media under /run/media would
    // otherwise be left out.
    if (isUnder(path, "/run/media")) {
        return false;
    }
    return std::any_of(std::begin(SystemFolders), std::end(SystemFolders),
                       [path](std::string_view folder) { return isUnder(path, folder); });
}

// "/" is always a drive. Any other mount is one when it mounts a whole file system (not a
// folder of one, as bind mounts do) that is neither the kernel's nor a container's, outside
// the system's folders.
bool mayBeDrive(const MountEntry& entry) {
    if (entry.mountPath == "/") {
        return true;
    }
    // A root of "/" means the whole file system is mounted; a bind mount of a folder carries that
    // folder as its root. Mount paths that are not absolute are left out.
    return entry.root == "/" && entry.mountPath.starts_with('/') &&
           !isOneOf(entry.fileSystem, PseudoFileSystems) &&
           !isOneOf(entry.fileSystem, ContainerFileSystems) && !isSystemPath(entry.mountPath);
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::string baseName(const std::string& mountPath) {
    if (mountPath == "/") {
        return "File System";
    }
    // "/mnt/data" gives "data"; spaces and tabs around the last part are cut.
    return trimmed(mountPath.substr(mountPath.find_last_of('/') + 1));
}

// A later mount on the same path hides the earlier one, so only the later one is a drive.
std::vector<MountEntry> visibleMounts(std::vector<MountEntry> entries) {
    std::vector<MountEntry> visible;
    for (MountEntry& entry : entries) {
        // The later mount replaces the hidden one in place, so the drive keeps the position of the
        // first mount on that path: A at /mnt/x, B at /mnt/y, C at /mnt/x gives [C, B].
        auto hidden = std::find_if(visible.begin(), visible.end(), [&](const MountEntry& v) {
            return v.mountPath == entry.mountPath;
        });
        if (hidden != visible.end()) {
            *hidden = std::move(entry);
        } else {
            visible.push_back(std::move(entry));
        }
    }
    return visible;
}

// A file system mounted in several places is one drive, at its first mount; "/" claims its
// file system before any other mount of it.
std::vector<MountEntry> firstMounts(std::vector<MountEntry> entries) {
    // Gathered in a first pass so a mount of the root file system is dropped even when it comes
    // before "/" in the table.
    std::vector<std::uint64_t> seen;
    for (const MountEntry& entry : entries) {
        if (entry.mountPath == "/") {
            seen.push_back(entry.deviceId);
        }
    }
    std::vector<MountEntry> first;
    for (MountEntry& entry : entries) {
        if (entry.mountPath == "/") {
            first.push_back(std::move(entry));
        } else if (!isOneOf(entry.deviceId, seen)) {
            seen.push_back(entry.deviceId);
            first.push_back(std::move(entry));
        }
    }
    return first;
}

std::vector<MountEntry> driveMounts(std::vector<MountEntry> entries) {
    std::vector<MountEntry> candidates;
    // Hiding is settled before filtering, so a mount hidden under one that is no drive is dropped
    // too: a pseudo file system mounted over /mnt/usb leaves neither as a drive.
    for (MountEntry& entry : visibleMounts(std::move(entries))) {
        if (mayBeDrive(entry)) {
            candidates.push_back(std::move(entry));
        }
    }
    return firstMounts(std::move(candidates));
}

DriveKind kindOf(const MountEntry& entry, const MountLookups& lookups) {
    if (isOneOf(entry.fileSystem, NetworkFileSystems)) {
        return DriveKind::Network;
    }
    if (isOneOf(entry.fileSystem, OpticalFileSystems)) {
        return DriveKind::Optical;
    }
    // Without a mediumKind lookup every other drive is Fixed.
    return lookups.mediumKind ? lookups.mediumKind(entry.source, entry.deviceId) : DriveKind::Fixed;
}

Drive makeDrive(const MountEntry& entry, char letter, const MountLookups& lookups) {
    Drive drive;
    drive.letter = letter;
    drive.mountPath = entry.mountPath;
    drive.fileSystem = entry.fileSystem;
    drive.source = entry.source;
    drive.deviceId = entry.deviceId;
    drive.kind = kindOf(entry, lookups);
    // Without an answering lookup every drive counts as answering.
    drive.answering = !lookups.answering || lookups.answering(entry.mountPath);
    if (lookups.deviceId) {
        // The mount root's own st_dev, when it can be read, replaces the mount table's number.
        drive.deviceId = lookups.deviceId(entry.mountPath).value_or(entry.deviceId);
    }
    // A label of only spaces and tabs counts as none and falls back to the mount path's last part;
    // label "Backup" with letter 'E' gives "Backup (E:)".
    std::string name = lookups.volumeLabel ? trimmed(lookups.volumeLabel(entry.source)) : "";
    if (name.empty()) {
        name = baseName(entry.mountPath);
    }
    drive.displayName = name + " (" + letter + ":)";
    return drive;
}

std::vector<char> lettersOf(const std::vector<const MountEntry*>& volumes,
                            const MountLookups& lookups) {
    // Both lookups are needed; with either missing, letters go D:, E:, ... in mount-table order.
    if (!lookups.volumeIdentity || !lookups.letters) {
        return lettersInMountOrder(volumes.size());
    }
    std::vector<std::string> identities;
    for (const MountEntry* entry : volumes) {
        identities.push_back(lookups.volumeIdentity(entry->source, entry->mountPath));
    }
    // The letters lookup must give one letter per identity in the same order, as
    // driveTableFromMountInfo reads them by position.
    return lookups.letters(identities);
}

// Long enough for a slow network mount; short enough that a mount that never answers delays a
// refresh of the table by no more.
constexpr std::chrono::milliseconds MountRootAnswerTime{1000};

// A mount path missing from the result counts as not answering in readSystem's lookups.
MountRoots readDriveRoots(std::string_view mountInfo) {
    std::vector<std::string> mountPaths;
    for (const MountEntry& entry : driveMounts(parseMountInfo(mountInfo))) {
        mountPaths.push_back(entry.mountPath);
    }
    return readMountRoots(mountPaths, std::chrono::steady_clock::now() + MountRootAnswerTime);
}

} // namespace

DriveTable DriveTable::readSystem() {
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    // Only the roots are asked with a bound: labels, identities and kinds come from the devices
    // and sysfs, which a mount that does not answer leaves alone.
    const MountRoots roots = readDriveRoots(text.str());
    // nullopt when the root did not answer, leaving makeDrive with the mount table's number.
    const auto deviceId = [&roots](const std::string& mountPath) {
        const auto root = roots.find(mountPath);
        return root != roots.end() ? root->second.deviceId : std::nullopt;
    };
    const auto identity = [&roots](const std::string& source, const std::string& mountPath) {
        const auto root = roots.find(mountPath);
        // -1 is passed as the size when the root did not answer.
        return volumeIdentity(volumeUuidOf(source), volumeLabelOf(source),
                              root != roots.end() ? root->second.totalBytes : -1, mountPath);
    };
    const auto mediumKind = [](const std::string& source, std::uint64_t device) {
        return mediumKindOf(source, device);
    };
    const auto answering = [&roots](const std::string& mountPath) {
        return roots.contains(mountPath);
    };
    const std::string statePath = letterStatePath();
    bool kept = true;
    // Reads the book, assigns and writes it back at each call; when the write fails, mount-table
    // order is used instead and kept becomes false.
    const auto keptLetters = [&statePath, &kept](const std::vector<std::string>& identities) {
        LetterBook book(readLetterState(statePath));
        const std::vector<char> letters = book.assign(identities, std::time(nullptr));
        kept = writeLetterState(statePath, book.remembered());
        return kept ? letters : lettersInMountOrder(identities.size());
    };
    const DriveTable table =
        driveTableFromMountInfo(text.str(), MountLookups{deviceId, volumeLabelOf, mediumKind,
                                                         identity, keptLetters, answering});
    // kept is set only while keptLetters runs inside driveTableFromMountInfo, so it is read after
    // that call and carried into a rebuilt table.
    return DriveTable(table.drives(), kept);
}

DriveTable driveTableFromMountInfo(std::string_view mountInfo, const MountLookups& lookups) {
    const std::vector<MountEntry> entries = driveMounts(parseMountInfo(mountInfo));
    std::vector<const MountEntry*> others;
    for (const MountEntry& entry : entries) {
        if (entry.mountPath != "/") {
            others.push_back(&entry);
        }
    }
    // Letters come only for the drives other than "/", in the order of others.
    const std::vector<char> letters = lettersOf(others, lookups);
    std::vector<Drive> drives;
    for (const MountEntry& entry : entries) {
        if (entry.mountPath == "/") {
            // "/" always gets C:, outside the letter book.
            drives.push_back(makeDrive(entry, 'C', lookups));
        }
    }
    for (std::size_t i = 0; i < others.size(); ++i) {
        // A volume left without a letter ('\0') is not shown.
        if (letters[i] != '\0') {
            drives.push_back(makeDrive(*others[i], letters[i], lookups));
        }
    }
    // Sorted by letter, so A: and B:, when given, come before C:.
    std::sort(drives.begin(), drives.end(),
              [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
    return DriveTable(std::move(drives));
}
