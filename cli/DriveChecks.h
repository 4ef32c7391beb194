#pragma once

#include "DriveContents.h"
#include "DriveTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the system's own folders are: the file systems of / and of the user's home folder.
struct SystemFolders {
    std::optional<std::uint64_t> rootDevice;
    std::string home;
    std::optional<std::uint64_t> homeDevice;
};

// Why drive must not be filled without --force (it holds / or the user's home folder); empty
// when it may be.
std::string systemDriveReason(const Drive& drive, const SystemFolders& folders);

// True for the name of a test file an earlier run left ("....XXX").
bool isTestFileName(std::string_view name);

// A warning that the drive holds files besides earlier test files, naming how many and how
// large; empty when it holds none.
std::string otherFilesWarning(std::string_view driveName, const FileCount& count);
