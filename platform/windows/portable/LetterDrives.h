#pragma once

#include "platform/DriveTable.h"

#include <optional>
#include <string>

// What Windows' GetDriveTypeW says of a root folder (DRIVE_REMOVABLE is 2, ... DRIVE_RAMDISK 6).
// The kind of drive it is; nullopt for a root folder that is no drive (unknown type, no root).
// A RAM disk is a fixed drive, as a tmpfs is on Linux.
std::optional<DriveKind> driveKindOfType(unsigned int driveType);

// The name Windows' file manager gives a drive: its volume label, else its kind's own name,
// then " (E:)".
std::string letterDriveName(const std::string& label, DriveKind kind, char letter);
