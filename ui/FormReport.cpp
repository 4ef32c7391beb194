// The JSON report of the window's last run, as the command line writes it for one drive.
#include "TForm1.h"
#include "platform/DeviceIdentity.h"
#include "platform/VolumeLabels.h"
#include "results/Report.h"

#include <chrono>

void TForm1::reportRunStarted(RunKind kind, char letter) {
    reportedRun_ = {};
    reportedRun_.kind = kind;
    reportedRun_.driveName = driveName(letter);
    reportedRun_.sizeBytes = files_.DiskSize(driveNumber(letter));
    reportedRun_.freeBefore = files_.DiskFree(driveNumber(letter));
    reportedRun_.started = std::chrono::system_clock::now();
}

void TForm1::reportRunEnded(const RunFacts& facts, const Verdict& verdict) {
    reportedRun_.facts = facts;
    reportedRun_.verdict = verdict;
    reportedRun_.freeAfter = files_.DiskFree(driveNumber(runLetter_));
    reportedRun_.ended = std::chrono::system_clock::now();
}

std::string TForm1::runReportJson() const {
    if (verdictLine_.empty()) {
        return {};
    }
    ReportedRun run = reportedRun_;
    run.recorder = recorder_.get();
    run.result = &runner_.lastResult();
    return runReport(ORVALIN_VERSION, {driveReport(describeDrive(runLetter_), run)}).dump(2) + "\n";
}

// The drive as the command line's report describes it.
DriveDescription TForm1::describeDrive(char letter) const {
    DriveDescription description;
    description.letter = letter;
    if (const Drive* drive = drives_.find(letter)) {
        description.mountPath = drive->mountPath;
        description.label = volumeLabelOf(drive->source);
        description.fileSystem = drive->fileSystem;
        description.source = drive->source;
        description.identity = deviceIdentityOf(drive->source, drive->deviceId);
    }
    return description;
}
