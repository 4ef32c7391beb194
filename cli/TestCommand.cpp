/*
 * Runs the full test of the drives named on the command line. runTests picks them from the system
 * drive table and refuses system drives unless forced. It opens every log and the optional report
 * before anything is written, warns of other files and of an unbypassable cache, then builds a
 * DriveTest per drive and runs them all together. Afterwards it prints each drive's result lines,
 * folds their exit codes together and writes the report. Any failure before the runs returns
 * CouldNotTest without testing.
 */
#include "TestCommand.h"

#include "CapacityCommand.h"
#include "DriveArgument.h"
#include "DriveChecks.h"
#include "DriveContents.h"
#include "LocaleTime.h"
#include "ParallelRun.h"
#include "PathDevice.h"
#include "PosixFileService.h"
#include "PosixTestFile.h"
#include "Report.h"
#include "ResultCodes.h"
#include "StopSignals.h"
#include "SystemErrors.h"
#include "Terminal.h"
#include "VolumeLabels.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Counting a drive's files stops here, so that a full system disk is not walked whole.
constexpr std::int64_t FileCountLimit = 100000;

// Deleter that lets File close its stream when the owner goes out of scope; it is used for the
// logs and the report.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Each message carries the program's prefix and is flushed so it appears before any later output.
void message(const std::string& text) {
    std::fprintf(stderr, "orvalin-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string driveName(const Drive& drive) {
    return std::string{drive.letter, ':'} + " (" + drive.mountPath + ")";
}

// What one drive of the command line needs besides its test.
struct DriveSlot {
    // Points into the DriveTable read in runTests, which outlives every slot.
    const Drive* drive = nullptr;
    DriveDescription description;
    // Owns the log file when logs go to a folder. log is the stream written to; without a folder
    // it is stdout for the first slot, and the other slots keep nullptr.
    File ownedLog;
    std::FILE* log = nullptr;
    // One file service per drive, each built over the same table.
    std::unique_ptr<PosixFileService> files;
};

// Resolves each argument in turn. An unknown drive, or two arguments that resolve to the same
// letter, rejects the whole list and returns it empty, which runTests turns into CouldNotTest.
std::vector<const Drive*> chooseDrives(const DriveTable& table,
                                       const std::vector<std::string>& arguments) {
    std::vector<const Drive*> drives;
    std::set<char> letters;
    for (const std::string& argument : arguments) {
        const DriveChoice choice = chooseDrive(table, argument);
        if (choice.drive == nullptr) {
            message(choice.error + " (see orvalin-cli --list)");
            return {};
        }
        if (!letters.insert(choice.drive->letter).second) {
            message("drive " + driveName(*choice.drive) + " was given twice");
            return {};
        }
        drives.push_back(choice.drive);
    }
    return drives;
}

bool refuseSystemDrives(const std::vector<const Drive*>& drives) {
    // systemDriveReason compares drives against the root's device id and the home folder's device
    // id, the latter only when a home folder is known.
    SystemFolders folders{deviceIdOf("/"), homeFolder(), std::nullopt};
    if (!folders.home.empty()) {
        folders.homeDevice = deviceIdOf(folders.home);
    }
    bool refused = false;
    // Every drive is checked, not just the first, so each refused drive gets its own message.
    for (const Drive* drive : drives) {
        if (const std::string reason = systemDriveReason(*drive, folders); !reason.empty()) {
            message(driveName(*drive) + ": not tested, since " + reason +
                    " and filling it can stop the system; give --force to test it anyway");
            refused = true;
        }
    }
    return refused;
}

// "DIR/<label or letter>.log", unique among the drives of the run.
std::string logPathFor(const std::string& folder, const DriveDescription& drive,
                       std::set<std::string>& taken) {
    // The name is never empty, since an empty label falls back to the letter. Two drives labelled
    // BACKUP on E and F give BACKUP.log and BACKUP-F.log, and a label starting with '.' also gets
    // "-<letter>" appended.
    std::string name = drive.label.empty() ? std::string{drive.letter} : drive.label;
    for (char& c : name) {
        // '/' and NUL cannot appear in a file name, so both become '_'.
        if (c == '/' || c == '\0') {
            c = '_';
        }
    }
    if (name.front() == '.' || !taken.insert(name).second) {
        name += std::string{'-', drive.letter};
        taken.insert(name);
    }
    return (std::filesystem::path(folder) / (name + ".log")).native();
}

bool openLogs(const std::string& folder, std::vector<DriveSlot>& slots) {
    // Without a log folder, only the first slot's log is set, to standard output.
    if (folder.empty()) {
        slots.front().log = stdout;
        return true;
    }
    std::error_code error;
    // create_directories also succeeds when the folder already exists; the error_code form reports
    // failure without throwing.
    std::filesystem::create_directories(folder, error);
    if (error) {
        message("the log folder " + folder + " cannot be made (" + error.message() + ")");
        return false;
    }
    std::set<std::string> taken;
    for (DriveSlot& slot : slots) {
        const std::string path = logPathFor(folder, slot.description, taken);
        // Any log that cannot be opened stops the run before any test starts; logs opened earlier
        // are closed along with their slots.
        slot.ownedLog.reset(std::fopen(path.c_str(), "w"));
        slot.log = slot.ownedLog.get();
        if (slot.log == nullptr) {
            message("the log " + path + " cannot be written (" + systemErrorText(errno) + ")");
            return false;
        }
    }
    return true;
}

DriveDescription describe(const Drive& drive) {
    return {drive.letter,     drive.mountPath, volumeLabelOf(drive.source),
            drive.fileSystem, drive.source,    deviceIdentityOf(drive.source, drive.deviceId)};
}

void warnOfOtherFiles(const std::vector<DriveSlot>& slots) {
    for (const DriveSlot& slot : slots) {
        // Counting stops at FileCountLimit entries, with isTestFileName passed as the filter, and
        // otherFilesWarning decides from the count whether to warn.
        const FileCount count = countFiles(slot.drive->mountPath, isTestFileName, FileCountLimit);
        if (const std::string warning = otherFilesWarning(driveName(*slot.drive), count);
            !warning.empty()) {
            message("warning: " + warning);
        }
        // This check only warns; the test still runs.
        if (!PosixTestFile::deviceCacheDroppable(PosixFileService::cachedDeviceOf(*slot.drive))) {
            message("warning: " + driveName(*slot.drive) + ": the drive's cache could not be " +
                    "bypassed (" + slot.drive->source + " cannot be read by this user), so " +
                    "the read-back may come from memory; run as root to read from the medium");
        }
    }
}

// The errno value behind a failed create or close, asking the drive itself where the code
// alone cannot tell a read-only drive from one that belongs to someone else.
int systemErrorOn(const std::string& mountPath, int code) {
    // Only AccessDenied is ambiguous. writeAccessError asks the mount path for the real errno, and
    // when that gives 0 the plain mapping of the code is used.
    if (code == ResultCode::AccessDenied) {
        if (const int error = writeAccessError(mountPath); error != 0) {
            return error;
        }
    }
    return errnoOfResultCode(code);
}

std::unique_ptr<DriveTest> testFor(DriveSlot& slot, ProgressBoard* sharedTerminal,
                                   const TimeFormat& format, bool capacity) {
    DriveTestSetup setup;
    setup.letter = slot.drive->letter;
    setup.name = driveName(*slot.drive);
    // The test borrows the slot's file service, so the slot must outlive the test; runTests keeps
    // both vectors to its end.
    setup.files = slot.files.get();
    setup.window = {.drive = setup.letter,
                    .log = slot.log,
                    .sharedTerminal = sharedTerminal,
                    .pendingSignal = receivedStopSignal};
    // format is captured by value, so the lambda does not depend on runTests' locals.
    setup.timeText = [format] { return formatTimeOfDay(format, currentTimeOfDay()); };
    if (capacity) {
        // Capacity mode swaps in the capacity engine; otherwise the setup keeps its default
        // engine.
        setup.engine = capacityEngine();
    }
    return std::make_unique<DriveTest>(std::move(setup));
}

bool writeReport(std::FILE* file, const std::vector<DriveSlot>& slots,
                 const std::vector<std::unique_ptr<DriveTest>>& tests) {
    std::vector<nlohmann::json> drives;
    // slots and tests are aligned by index: test i belongs to slot i.
    for (std::size_t i = 0; i < tests.size(); ++i) {
        drives.push_back(driveReport(slots[i].description, *tests[i]));
    }
    const std::string text = runReport(ORVALIN_VERSION, std::move(drives)).dump(2) + "\n";
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

} // namespace

int runTests(const CliArguments& arguments) {
    const DriveTable table = DriveTable::readSystem();
    const std::vector<const Drive*> drives = chooseDrives(table, arguments.drives);
    // An empty list means a choice failed; system drives are refused only when --force is not
    // given.
    if (drives.empty() || (!arguments.force && refuseSystemDrives(drives))) {
        return ExitCode::CouldNotTest;
    }
    std::vector<DriveSlot> slots;
    for (const Drive* drive : drives) {
        // The log pointers start empty, and openLogs fills them in.
        slots.push_back(
            {drive, describe(*drive), nullptr, nullptr, std::make_unique<PosixFileService>(table)});
    }
    if (!openLogs(arguments.logDir, slots)) {
        return ExitCode::CouldNotTest;
    }
    // Opened before the runs, so that a report that cannot be written stops them from starting.
    File report;
    if (!arguments.reportPath.empty()) {
        report.reset(std::fopen(arguments.reportPath.c_str(), "w"));
        if (!report) {
            message("the report " + arguments.reportPath + " cannot be written (" +
                    systemErrorText(errno) + ")");
            return ExitCode::CouldNotTest;
        }
    }
    // The warnings come only after every open has succeeded, so a run that fails to open prints
    // none of them.
    warnOfOtherFiles(slots);

    installStopSignals();
    std::unique_ptr<ProgressBoard> board;
    if (isTerminal(StandardError)) {
        board = std::make_unique<ProgressBoard>(StandardError);
    }
    // The log is drawn on the board only when standard error and standard output are both
    // terminals and no log folder is given; otherwise each test writes its log on its own.
    const bool logOnBoard = board && arguments.logDir.empty() && isTerminal(StandardOutput);
    const TimeFormat format = composeTimeFormat(readLocaleTimeSettings());
    std::vector<std::unique_ptr<DriveTest>> tests;
    for (DriveSlot& slot : slots) {
        tests.push_back(
            testFor(slot, logOnBoard ? board.get() : nullptr, format, arguments.capacity));
    }
    // Returns once every test has finished.
    runInParallel(tests, board.get());

    int exitCode = ExitCode::NoErrors;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::string mountPath = slots[i].drive->mountPath;
        // The lambda captures the mount path by reference; the copy lives for this iteration,
        // which covers the resultLines call.
        const auto systemError = [&mountPath](int code) { return systemErrorOn(mountPath, code); };
        for (const std::string& line :
             resultLines(tests[i]->result(), tests[i]->setup().name, systemError)) {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        // Each verdict's exit code is folded into the running one through worstExitCode.
        exitCode = worstExitCode(exitCode, tests[i]->verdict().exitCode);
    }
    std::fflush(stderr);
    // The report is written after the results are printed; a partial write turns the exit code
    // into CouldNotTest even when every drive passed.
    if (report && !writeReport(report.get(), slots, tests)) {
        message("the report " + arguments.reportPath + " could not be written in full");
        return ExitCode::CouldNotTest;
    }
    return exitCode;
}
