#pragma once

#include "DriveTable.h"
#include "engine/DriveLock.h"

#include <string>

// The lock of one drive, shared by every process and user of this machine that runs on it: a
// file named from the drive's file system (its device number on POSIX, its volume serial on
// Windows), locked for as long as the hold lives and holding the holder's process id. The
// system releases it with its process, so a run that died never blocks another. Where no lock
// file can be made, the claim is granted: the lock keeps runs apart, it must not stop them all.
DriveClaim lockDrive(const Drive& drive);

// The same for the lock file called name (no folder) in the folder for locks.
DriveClaim lockByName(const std::string& name);

// This process's id, as a holder is named.
std::int64_t currentProcessId();
