/*
 * Turns a GetDriveTypeW answer into the program's drive kind, and builds the name a drive is shown
 * by from its label, kind and letter; the kind's own name stands in only when the label is empty.
 */
#include "LetterDrives.h"

std::optional<DriveKind> driveKindOfType(unsigned int driveType) {
    switch (driveType) {
    case 2: // DRIVE_REMOVABLE
        return DriveKind::Removable;
    case 3: // DRIVE_FIXED
    case 6: // DRIVE_RAMDISK
        return DriveKind::Fixed;
    case 4: // DRIVE_REMOTE
        return DriveKind::Network;
    case 5: // DRIVE_CDROM
        return DriveKind::Optical;
    default: // DRIVE_UNKNOWN, DRIVE_NO_ROOT_DIR
        return std::nullopt;
    }
}

namespace {

std::string kindName(DriveKind kind) {
    switch (kind) {
    case DriveKind::Removable:
        return "Removable Disk";
    case DriveKind::Optical:
        return "CD Drive";
    case DriveKind::Network:
        return "Network Drive";
    case DriveKind::Fixed:
        break;
    }
    return "Local Disk";
}

} // namespace

std::string letterDriveName(const std::string& label, DriveKind kind, char letter) {
    // For example, an empty label on removable drive E gives "Removable Disk (E:)", and a label
    // "STICK" on any kind gives "STICK (E:)".
    return (label.empty() ? kindName(kind) : label) + " (" + letter + ":)";
}
