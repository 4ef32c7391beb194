#pragma once

#include "DriveTable.h"

// Whether a drive is still there to take a test's writes: its mount path leads to the same file
// system, the file system has not turned read-only (also by an error of its own), and its block
// device, where this process may read it, still answers. Meant for after a failed operation: it
// reads the mount table and the device.
bool driveTakesWrites(const Drive& drive);
