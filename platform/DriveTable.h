#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kind of medium a drive is on, as its icon shows it.
enum class DriveKind { Fixed, Removable, Optical, Network };

// A drive: a mounted file system with a letter of its own (on Windows, the system's letter).
struct Drive {
    char letter = '\0';         // 'C' for "/", then 'D' to 'Z', then 'A' and 'B'
    std::string mountPath;      // the drive's root folder ("E:\\" on Windows)
    std::string displayName;    // volume label or last part of the mount path, then " (E:)"
    std::string fileSystem;     // e.g. "ext4", "tmpfs", "fuseblk", "NTFS"
    std::string source;         // e.g. "/dev/sdb1"; on Windows the root folder
    std::uint64_t deviceId = 0; // st_dev of the mount root (Windows: volume serial) when read
    DriveKind kind = DriveKind::Fixed;
    bool answering = true; // false when its root did not answer in time: its figures are unknown
};

// The drives of the system as they were read. A drive is identified by its file system, not its
// path.
class DriveTable {
public:
    DriveTable() = default;
    explicit DriveTable(std::vector<Drive> drives, bool lettersKept = true)
        : drives_(std::move(drives)), lettersKept_(lettersKept) {}

    // The system's drives: on POSIX from /proc/self/mountinfo, the mount roots, the volume labels
    // and the kinds of medium, with the letters this user's volumes were given before
    // (LetterState.h); on Windows the system's drive letters. An unreadable table gives no
    // drives.
    static DriveTable readSystem();

    const std::vector<Drive>& drives() const { return drives_; }
    // False when the letters could not be kept for the volumes and follow the mount table's
    // order instead, so that a volume's letter may change when another goes away.
    bool lettersKept() const { return lettersKept_; }
    // The drive with that letter (either case), or nullptr.
    const Drive* find(char letter) const;
    // The drive whose mount path is exactly path, or nullptr.
    const Drive* findByMountPath(std::string_view path) const;

private:
    std::vector<Drive> drives_;
    bool lettersKept_ = true;
};
