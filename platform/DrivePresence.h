#pragma once

#include "DriveTable.h"

#include <string_view>

// Whether a drive is still there to take a test's writes: its mount path leads to the same file
// system, the file system has not turned read-only (also by an error of its own), and its block
// device, where this process may read it, still answers. Meant for after a failed operation: it
// reads the mount table and the device.
bool driveTakesWrites(const Drive& drive);

// True when a mountinfo line's options say its file system no longer takes writes.
bool mountLineReadOnly(std::string_view mountInfoLine);
