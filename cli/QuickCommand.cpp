/*
 * Carries out --quick on one drive. runQuick checks the arguments, picks the drive, refuses a
 * system drive unless forced, opens the report, and picks how free space can be reserved on this
 * file system and kernel. It then warns of other files, installs stop signals and hands the drive
 * to checkDrive. checkDrive reserves sample space in test files, runs QuickCheck over it with a
 * progress line on standard error, and removes the files before returning the outcome. The verdict
 * line goes to standard error and the report gets the outcome; the exit code is the verdict's
 * unless the report fails.
 */
#include "QuickCommand.h"

#include "DriveArgument.h"
#include "DriveChecks.h"
#include "DriveContents.h"
#include "LocaleTime.h"
#include "PathDevice.h"
#include "ProgressBoard.h"
#include "QuickReport.h"
#include "QuickReservation.h"
#include "QuickTexts.h"
#include "ReservedFiles.h"
#include "ResultCodes.h"
#include "StopSignals.h"
#include "SystemErrors.h"
#include "Terminal.h"
#include "TestFileName.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Counting stops at this many files; count.complete is then false and the warning says "at least".
constexpr std::int64_t FileCountLimit = 100000;
// Used both to size the reservation and as the check's sample count.
constexpr int Samples = 1000;

using Clock = std::chrono::steady_clock;

void message(const std::string& text) {
    std::fprintf(stderr, "orvalin-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

// For example "E: (/media/stick)".
std::string driveName(const Drive& drive) {
    return std::string{drive.letter, ':'} + " (" + drive.mountPath + ")";
}

// Result codes are mapped to an errno value before they are put into text.
std::string errorText(int code) {
    return systemErrorText(errnoOfResultCode(code));
}

bool systemDriveRefused(const Drive& drive) {
    // The home folder's device is looked up only when a home folder is known; otherwise it stays
    // nullopt.
    SystemFolders folders{deviceIdOf("/"), homeFolder(), std::nullopt};
    if (!folders.home.empty()) {
        folders.homeDevice = deviceIdOf(folders.home);
    }
    const std::string reason = systemDriveReason(drive, folders);
    if (!reason.empty()) {
        message(driveName(drive) + ": not checked, since " + reason +
                " and taking all its free space can stop the system; give --force to check it "
                "anyway");
    }
    return !reason.empty();
}

// On a fake, a sample written past the real size lands where the drive keeps other data.
void warnOfOtherFiles(const Drive& drive) {
    // Names that isTestFileName accepts are left out, so only other files are counted.
    const FileCount count = countFiles(drive.mountPath, isTestFileName, FileCountLimit);
    if (count.files > 0) {
        message("warning: " + driveName(drive) + " holds " + (count.complete ? "" : "at least ") +
                std::to_string(count.files) + (count.files == 1 ? " file" : " files") +
                " besides test files; on a fake drive, samples written past its real size can "
                "land on them, as any full fill's writes can: copy them elsewhere first");
    }
}

// Shows the progress line on a terminal, at most a few times a second.
class QuickProgress {
public:
    explicit QuickProgress(std::string name) : name_(std::move(name)) {
        if (isTerminal(StandardError)) {
            board_ = std::make_unique<ProgressBoard>(StandardError);
        }
    }
    ~QuickProgress() {
        if (board_) {
            board_->clear();
        }
    }
    QuickProgress(const QuickProgress&) = delete;
    QuickProgress& operator=(const QuickProgress&) = delete;

    void show(QuickPhase phase, double fraction) {
        const Clock::time_point now = Clock::now();
        // The phase's start is tracked before the 200 ms limit is applied, so calls that draw
        // nothing still keep the phase's start time right; shown_ starts at the clock's epoch, so
        // the first call draws.
        if (phase != phase_) {
            phase_ = phase;
            phaseStart_ = now;
        }
        if (!board_ || now - shown_ < std::chrono::milliseconds(200)) {
            return;
        }
        shown_ = now;
        std::optional<double> left;
        const double spent = std::chrono::duration<double>(now - phaseStart_).count();
        // The same estimate as ProgressLine::text: 25% done after 10 s gives 30 s left.
        if (fraction > 0.02 && spent > 1) {
            left = spent / fraction * (1 - fraction);
        }
        board_->draw({quickProgressLine(name_, phase, fraction, left)});
    }

private:
    std::string name_;
    std::unique_ptr<ProgressBoard> board_;
    QuickPhase phase_ = QuickPhase::Writing;
    Clock::time_point phaseStart_ = Clock::now();
    Clock::time_point shown_{};
};

struct Checked {
    QuickOutcome outcome;
    bool deviceFailed = false;
};

// Reserves, checks and removes; the files are removed whatever happened.
Checked checkDrive(const Drive& drive, const ReserveWay way) {
    Checked checked;
    QuickOutcome& outcome = checked.outcome;
    const Clock::time_point start = Clock::now();
    const std::optional<VolumeBytes> volume = volumeBytesOf(drive.mountPath, drive.source);
    // The check returns before any file is made, so there is nothing to remove.
    if (!volume) {
        outcome.result.code = ResultCode::NotReady;
        outcome.failure = "its free space cannot be read";
        return checked;
    }
    outcome.claimedBytes = volume->claimed;
    const std::string timeText =
        formatTimeOfDay(composeTimeFormat(readLocaleTimeSettings()), currentTimeOfDay());
    ReservedFiles files(drive.mountPath, drive.deviceId,
                        [timeText](int attempt) { return testFileLeafName(timeText, attempt); });
    {
        std::unique_ptr<SampleSpace> space;
        if (const int code = reserveSampleSpace(way, files, *volume, Samples, space); code != 0) {
            outcome.result.code = code;
            outcome.failure = "its free space could not be reserved (" + errorText(code) + ")";
        } else {
            outcome.deviceOffsets = space->deviceOffsets();
            outcome.slack = space->positionSlack();
            outcome.spanBytes = space->endPosition() - space->firstPosition();
            message(driveName(drive) + ": reserved " + sizeText(outcome.spanBytes) +
                    " of free space without writing it; samples are placed " +
                    (outcome.deviceOffsets
                         ? std::string("by device offset")
                         : std::string("in allocation order, since the device's addresses cannot "
                                       "be known here")));
            QuickSettings settings;
            // The run id mixes a random value with the start time.
            settings.runId = std::random_device{}() ^
                             static_cast<std::uint64_t>(start.time_since_epoch().count());
            settings.samples = Samples;
            settings.resolution = quickResolution(volume->claimed);
            QuickProgress progress(driveName(drive));
            outcome.result =
                QuickCheck(
                    *space, settings,
                    [&progress](QuickPhase phase, double done) { progress.show(phase, done); },
                    [] { return receivedStopSignal() != 0; })
                    .run();
            if (outcome.result.rounds > 0) {
                message(driveName(drive) + ": wrote " + sizeText(space->pushBytes()) +
                        " after the samples to push the drive's own cache out" +
                        (outcome.result.rounds > 1
                             ? " (" + std::to_string(outcome.result.rounds) + " times)"
                             : std::string()) +
                        "; " + sizeText(outcome.result.bytesWritten) + " written in all");
            }
            if (outcome.result.code != 0) {
                // Only a device I/O error marks the device as failed for quickVerdict; other codes
                // only end the check early.
                checked.deviceFailed = outcome.result.code == ResultCode::DeviceIoError;
                outcome.failure = "the check ended early (" + errorText(outcome.result.code) + ")";
            }
        }
    }
    // The names are taken before removeAll so that they can still be listed if removing fails.
    const std::vector<std::string> left = files.names();
    if (const int code = files.removeAll(); code != 0) {
        std::string names;
        for (const std::string& name : left) {
            names += " " + name;
        }
        message(driveName(drive) + ": its test files could not all be removed (" + errorText(code) +
                "); remove them yourself:" + names);
    }
    // The stop signal is read after removal, so a signal that arrives during removal is counted as
    // well.
    outcome.stopSignal = receivedStopSignal();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return checked;
}

} // namespace

int runQuick(const CliArguments& arguments) {
    // Exactly one drive and no log folder are accepted.
    if (arguments.drives.size() != 1 || !arguments.logDir.empty()) {
        message("--quick checks one drive at a time and writes no log (see orvalin-cli --help)");
        return ExitCode::CouldNotTest;
    }
    const DriveTable table = DriveTable::readSystem();
    const DriveChoice choice = chooseDrive(table, arguments.drives.front());
    if (choice.drive == nullptr) {
        message(choice.error + " (see orvalin-cli --list)");
        return ExitCode::CouldNotTest;
    }
    const Drive& drive = *choice.drive;
    // --force skips the system-drive test entirely, so its message never shows.
    if (!arguments.force && systemDriveRefused(drive)) {
        return ExitCode::CouldNotTest;
    }
    // The report is opened before the drive is touched, so a report path that cannot be written
    // stops the command before anything is reserved.
    QuickReport report(arguments.reportPath);
    if (!report.opened()) {
        message("the report " + arguments.reportPath + " cannot be written (" +
                systemErrorText(errno) + ")");
        return ExitCode::CouldNotTest;
    }
    const ReserveChoice way = reserveWayFor(drive.fileSystem, kernelRelease());
    if (!way.way) {
        const Verdict verdict{VerdictKind::NotTested, ExitCode::CouldNotTest,
                              way.refusal + "; nothing was written. orvalin-cli --capacity " +
                                  arguments.drives.front() + " is the full check"};
        std::fprintf(stderr, "%s\n", verdictLine(verdict, driveName(drive)).c_str());
        // Even with nothing written, the report records the verdict without an outcome, and a
        // report that fails turns the exit code into CouldNotTest.
        return report.write(drive, verdict, nullptr) ? verdict.exitCode : ExitCode::CouldNotTest;
    }
    warnOfOtherFiles(drive);
    // receivedStopSignal() is polled by the check so that it can stop early, and read again at the
    // end for the outcome.
    installStopSignals();
    const Checked checked = checkDrive(drive, *way.way);
    const Verdict verdict = quickVerdict(checked.outcome, checked.deviceFailed);
    std::fprintf(stderr, "%s\n", verdictLine(verdict, driveName(drive)).c_str());
    std::fflush(stderr);
    // A report that fails overrides the verdict's exit code.
    if (!report.write(drive, verdict, &checked.outcome)) {
        message("the report " + arguments.reportPath + " could not be written in full");
        return ExitCode::CouldNotTest;
    }
    return verdict.exitCode;
}
