#pragma once

#include "DriveTable.h"

// The file and volume services of the system the program runs on, made from its drive table
// (SystemFileService files(table)).
#ifdef _WIN32
#include "platform/windows/WindowsFileService.h"
using SystemFileService = WindowsFileService;
#else
#include "platform/posix/PosixFileService.h"
using SystemFileService = PosixFileService;
#endif

// False when reading back from the drive's medium may come from a cache that this process
// cannot drop.
bool readBackBypassesCache(const Drive& drive);
