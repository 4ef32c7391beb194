#pragma once

#include "engine/DriveRun.h"
#include "platform/DriveContents.h"
#include "platform/DriveTable.h"
#include "results/Verdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the system's own folders are: the file systems of / and of the user's home folder.
struct SystemFolders {
    std::optional<std::uint64_t> rootDevice;
    std::string home;
    std::optional<std::uint64_t> homeDevice;
};

// Where they are on this system now.
SystemFolders systemFolders();

// Why drive must not be filled without --force (it holds / or the user's home folder); empty
// when it may be.
std::string systemDriveReason(const Drive& drive, const SystemFolders& folders);

// True for the name of a test file an earlier run left ("....XXX").
bool isTestFileName(std::string_view name);

// What a drive holds before a run.
struct DriveFiles {
    FileCount others;                  // files besides test files of earlier runs
    std::int64_t earlierTestFiles = 0; // test files in its root folder
};

// Counting a drive's files stops here, so that a full system disk is not walked whole.
constexpr std::int64_t FileCountLimit = 100000;

// The files under the drive's root folder, counted up to limit.
DriveFiles filesOn(const std::string& rootPath, std::int64_t limit = FileCountLimit);

// True when a run of the kind on the drive takes a quick look for a fake first: a fill of a
// drive that holds files besides test files, where the quick check can run.
bool quickLookFirst(const Drive& drive, const DriveFiles& files, RunKind kind);

// A warning that the drive holds files besides earlier test files, naming how many and what a
// run of the kind does to them, and whether a quick look comes first; empty when it holds none.
std::string otherFilesWarning(std::string_view driveName, const FileCount& count, RunKind kind,
                              bool lookFirst);

// What the window asks before a run of the kind on a drive that holds count files besides test
// files: what a fake drive does to them, and what the run does to keep them.
std::string otherFilesQuestion(std::string_view driveName, const FileCount& count, RunKind kind,
                               bool lookFirst);

// What the window asks before a run of the kind on a drive the system needs, as reason gives it.
std::string systemDriveQuestion(std::string_view driveName, const std::string& reason,
                                RunKind kind);

// Why a run of the kind is refused on a drive the system needs, as reason gives it.
std::string systemDriveRefusal(std::string_view driveName, const std::string& reason, RunKind kind);

// Why the quick check is refused on the drive: it reserves space in ways only some file systems
// have, and on the others writes nothing. fullCheck names the run that tests such a drive in
// full, as the program offers it. None where the check may run.
std::optional<Verdict> quickRefusal(const Drive& drive, std::string_view fullCheck);

// What the user hears before a run of the kind on the drive named driveName that holds files:
// what happens to its other files, and a read-back that may come from memory.
std::vector<std::string> warningsBeforeRun(const Drive& drive, std::string_view driveName,
                                           const DriveFiles& files, RunKind kind, bool lookFirst);
