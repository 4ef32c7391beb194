/*
 * Runs the test of the drives given on the command line. runDrives checks the request and resolves
 * each argument to a drive. It refuses system drives unless --force is given. Before any run
 * starts it opens every output: the logs, the report and the maps. Each drive gets a DriveSlot and
 * a TextSession, and the sessions run in parallel, with a progress board when standard error is a
 * terminal. Afterwards the verdicts go to standard error, then the maps and report are written.
 * The worst exit code among the drives is returned, or CouldNotTest when an output fails.
 */
#include "DriveRuns.h"

#include "DriveArgument.h"
#include "DriveFileNames.h"
#include "MapFiles.h"
#include "OutputFolder.h"
#include "ParallelRun.h"
#include "SystemDrives.h"
#include "Utf8Path.h"
#include "engine/ResultCodes.h"
#include "platform/LocaleTime.h"
#include "platform/StopSignals.h"
#include "platform/SystemErrors.h"
#include "platform/SystemFileService.h"
#include "platform/Terminal.h"
#include "platform/VolumeLabels.h"
#include "results/FailureText.h"
#include "results/Report.h"
#include "results/Verdict.h"
#include "session/DriveChecks.h"
#include "util/TerminalText.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// File closes its stream when it goes out of scope, so logs and the report opened before an early
// return are closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Messages name drives, whose labels and paths may hold control characters.
void message(const std::string& text) {
    std::fprintf(stderr, "orvalin-cli: %s\n", terminalSafe(text).c_str());
    // Flushed at once so messages keep their order among the progress lines and the log on the
    // same terminal.
    std::fflush(stderr);
}

// Shown on the terminal's progress lines as well as in messages.
std::string driveName(const Drive& drive) {
    return terminalSafe(std::string{drive.letter, ':'} + " (" + drive.mountPath + ")");
}

RunKind kindOf(const CliArguments& arguments) {
    if (arguments.quick) {
        return RunKind::Quick;
    }
    return arguments.capacity ? RunKind::Capacity : RunKind::Plain;
}

// What one drive of the command line needs besides its test.
struct DriveSlot {
    const Drive* drive = nullptr;
    std::string name;
    DriveDescription description;
    // Owns the log's stream when --log-dir is given; empty when the log goes to standard output.
    File ownedLog;
    // Where the session writes its log: standard output for a single drive without --log-dir,
    // otherwise ownedLog's stream.
    std::FILE* log = nullptr;
    // Each slot gets a SystemFileService of its own, all built on the same drive table.
    std::unique_ptr<SystemFileService> files;
    DriveFiles contents;
    // Set only for a drive whose run is not refused; it stays false when --no-quick-look is given.
    bool lookFirst = false;
};

bool usable(const CliArguments& arguments) {
    // --quick takes exactly one drive and no --log-dir, whatever else the parser accepted.
    if (arguments.quick && (arguments.drives.size() != 1 || !arguments.logDir.empty())) {
        message("--quick checks one drive at a time and writes no log (see orvalin-cli --help)");
        return false;
    }
    return true;
}

std::vector<const Drive*> chooseDrives(const DriveTable& table,
                                       const std::vector<std::string>& arguments) {
    std::vector<const Drive*> drives;
    std::set<char> letters;
    for (const std::string& argument : arguments) {
        const DriveChoice choice = chooseDrive(table, argument);
        if (choice.drive == nullptr) {
            message(choice.error + " (see orvalin-cli --list)");
            // The first drive that cannot be used ends the choice with an empty list, which
            // runDrives takes as could-not-test once this message is printed.
            return {};
        }
        // Whatever a run asked of it would wait as long as the drive does not answer.
        if (!choice.drive->answering) {
            message(notAnsweringReason(driveName(*choice.drive)));
            return {};
        }
        // Duplicates are found by letter, so "E" and E's mount path count as the same drive.
        if (!letters.insert(choice.drive->letter).second) {
            message("drive " + driveName(*choice.drive) + " was given twice");
            return {};
        }
        drives.push_back(choice.drive);
    }
    return drives;
}

bool refuseSystemDrives(const std::vector<const Drive*>& drives, RunKind kind) {
    const SystemFolders folders = systemFolders();
    // Every drive is checked before returning, so each refused drive gets a message of its own.
    bool refused = false;
    for (const Drive* drive : drives) {
        if (const std::string reason = systemDriveReason(*drive, folders); !reason.empty()) {
            message(systemDriveRefusal(driveName(*drive), reason, kind));
            refused = true;
        }
    }
    return refused;
}

std::vector<DriveDescription> descriptionsOf(const std::vector<DriveSlot>& slots) {
    std::vector<DriveDescription> descriptions;
    for (const DriveSlot& slot : slots) {
        descriptions.push_back(slot.description);
    }
    return descriptions;
}

bool openLogs(const std::string& folder, std::vector<DriveSlot>& slots) {
    if (folder.empty()) {
        // Without --log-dir the parser allows only one drive, so this single slot's log goes to
        // standard output.
        slots.front().log = stdout;
        return true;
    }
    if (const std::string why = makeOutputFolder(folder); !why.empty()) {
        message("the log folder " + folder + " cannot be made (" + why + ")");
        return false;
    }
    // The paths come in slot order, with names made unique among the drives.
    const std::vector<std::string> paths = driveFilePaths(folder, descriptionsOf(slots), ".log");
    for (std::size_t i = 0; i < slots.size(); ++i) {
        DriveSlot& slot = slots[i];
        const std::string& path = paths[i];
        // Mode "w" empties an existing log of the same name.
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

void warnBeforeRun(const DriveSlot& slot, RunKind kind) {
    for (const std::string& warning :
         warningsBeforeRun(*slot.drive, slot.name, slot.contents, kind, slot.lookFirst)) {
        message("warning: " + warning);
    }
}

// Messages of a run make way for the progress lines on the same terminal.
std::function<void(std::string_view)> messagesOf(const std::string& name, ProgressBoard* board) {
    // The name and board are captured by value. board is nullptr when standard error is not a
    // terminal, and then messages go straight out.
    return [name, board](std::string_view text) {
        const std::string line = name + ": " + std::string(text);
        if (board != nullptr) {
            board->writeBetween([&line] { message(line); });
        } else {
            message(line);
        }
    };
}

std::unique_ptr<TextSession> sessionFor(DriveSlot& slot, RunKind kind, ProgressBoard* board,
                                        ProgressBoard* sharedTerminal, const TimeFormat& format) {
    TextSessionSetup setup;
    setup.letter = slot.drive->letter;
    setup.name = slot.name;
    setup.files = slot.files.get();
    // terminalLog holds only when the log goes to standard output and that is a terminal.
    // sharedTerminal is non-null only when the log shares the board's terminal.
    setup.textWindow = {.drive = setup.letter,
                        .log = slot.log,
                        .sharedTerminal = sharedTerminal,
                        .terminalLog = slot.log == stdout && isTerminal(StandardOutput),
                        .pendingSignal = receivedStopSignal};
    setup.timeText = [format] { return formatTimeOfDay(format, currentTimeOfDay()); };
    setup.request.kind = kind;
    setup.earlierTestFiles = slot.contents.earlierTestFiles;
    setup.otherFiles = slot.contents.others.files;
    setup.rootPath = slot.drive->mountPath;
    setup.quickLookFirst = slot.lookFirst;
    setup.message = messagesOf(slot.name, board);
    setup.mayFallAsleep = [board](std::string_view whyNot) {
        // Said once however many drives run: it is the machine's, not a drive's.
        static std::once_flag said;
        // The once_flag is static, so it is one for all sessions' lambdas, and only the first
        // drive that reports this prints the line.
        std::call_once(said, [board, whyNot] {
            const std::string line =
                "the machine may go to sleep during the test: " + std::string(whyNot);
            if (board != nullptr) {
                board->writeBetween([&line] { message(line); });
            } else {
                message(line);
            }
        });
    };
    return std::make_unique<TextSession>(std::move(setup));
}

bool writeReport(std::FILE* file, const std::vector<DriveSlot>& slots,
                 const std::vector<std::unique_ptr<TextSession>>& tests) {
    // slots and tests share indexes, so each drive's report pairs its description with its own
    // session.
    std::vector<nlohmann::json> drives;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        drives.push_back(driveReport(slots[i].description, tests[i]->reportedRun()));
    }
    const std::string text = runReport(ORVALIN_VERSION, std::move(drives)).dump(2) + "\n";
    // Succeeds only when every byte is written and the flush succeeds; a short write counts as a
    // failure.
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

int tellResults(const std::vector<DriveSlot>& slots,
                const std::vector<std::unique_ptr<TextSession>>& tests) {
    int exitCode = ExitCode::NoErrors;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::string mountPath = slots[i].drive->mountPath;
        const auto systemError = [&mountPath](int code) { return systemErrorOn(mountPath, code); };
        const Verdict verdict = tests[i]->verdict();
        for (const std::string& line :
             resultLines(tests[i]->result(), verdict, slots[i].name, systemError)) {
            std::fprintf(stderr, "%s\n", terminalSafe(line).c_str());
        }
        // Each drive's verdict lines are printed before the next drive's, and the exit code keeps
        // the worst seen so far.
        exitCode = worstExitCode(exitCode, verdict.exitCode);
    }
    std::fflush(stderr);
    return exitCode;
}

} // namespace

int runDrives(const CliArguments& arguments) {
    std::string names;
    for (const std::string& drive : arguments.drives) {
        // Joins the arguments as typed, e.g. "E, /media/usb", for the line printed if a stop
        // signal comes before the runs.
        names += (names.empty() ? "" : ", ") + drive;
    }
    endAtOnceOnStopSignals(
        [&names](int signal) { return terminalSafe(stoppedBeforeRunLine(signal, names)); });
    if (!usable(arguments)) {
        return ExitCode::CouldNotTest;
    }
    const RunKind kind = kindOf(arguments);
    const DriveTable table = readSystemDrives(message);
    const std::vector<const Drive*> drives = chooseDrives(table, arguments.drives);
    // An empty list means chooseDrives has already said why.
    if (drives.empty() || (!arguments.force && refuseSystemDrives(drives, kind))) {
        return ExitCode::CouldNotTest;
    }
    std::vector<DriveSlot> slots;
    for (const Drive* drive : drives) {
        // The fields in declaration order: drive, name, description, no owned log, no log yet, a
        // file service, empty contents, no quick look.
        slots.push_back({drive,
                         driveName(*drive),
                         describe(*drive),
                         nullptr,
                         nullptr,
                         std::make_unique<SystemFileService>(table),
                         {},
                         false});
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

    MapFiles maps;
    if (!arguments.mapPath.empty() &&
        !maps.open(arguments.mapPath, descriptionsOf(slots), message)) {
        return ExitCode::CouldNotTest;
    }

    std::unique_ptr<ProgressBoard> board;
    if (isTerminal(StandardError)) {
        board = std::make_unique<ProgressBoard>(StandardError);
    }
    // The log shares the board's terminal only when it goes to standard output, there is no
    // --log-dir, and both standard streams are terminals.
    const bool logOnBoard = board && arguments.logDir.empty() && isTerminal(StandardOutput);
    const TimeFormat format = composeTimeFormat(readLocaleTimeSettings());
    std::vector<std::unique_ptr<TextSession>> tests;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        DriveSlot& slot = slots[i];
        // Only a quick run can be refused here; its text points to the capacity test of the same
        // drive argument.
        const std::optional<Verdict> refusal =
            kind == RunKind::Quick
                ? quickRefusal(*slot.drive, "orvalin-cli --capacity " + arguments.drives[i] +
                                                " is the full check")
                : std::nullopt;
        if (!refusal) {
            // Only a drive that will run is scanned and warned about. A refused one keeps empty
            // contents and lookFirst false.
            slot.contents = filesOn(slot.drive->mountPath);
            slot.lookFirst =
                !arguments.noQuickLook && quickLookFirst(*slot.drive, slot.contents, kind);
            warnBeforeRun(slot, kind);
        }
        tests.push_back(
            sessionFor(slot, kind, board.get(), logOnBoard ? board.get() : nullptr, format));
        if (refusal) {
            // A refused drive still gets a session, so its verdict is printed and it appears in
            // the report and maps.
            tests.back()->refuse(*refusal);
        }
    }

    // Installed just before the runs, replacing the handling set at the start that ends the
    // program at once.
    installStopSignals();
    runInParallel(tests, board.get());
    // The verdicts are printed before the maps and the report are written, so they appear even
    // when writing those fails.
    const int exitCode = tellResults(slots, tests);
    const bool mapsWritten = maps.write(tests, message);
    // A report that is not written in full turns the result into CouldNotTest, after the maps have
    // been tried.
    if (report && !writeReport(report.get(), slots, tests)) {
        message("the report " + arguments.reportPath + " could not be written in full");
        return ExitCode::CouldNotTest;
    }
    // A map that fails to write also turns the result into CouldNotTest, whatever the drives'
    // verdicts.
    return mapsWritten ? exitCode : ExitCode::CouldNotTest;
}
