// The JSON report of the window's last run, as the command line writes it for one drive.
#include "TForm1.h"
#include "platform/DeviceIdentity.h"
#include "platform/VolumeLabels.h"
#include "results/Report.h"

std::string TForm1::runReportJson() const {
    if (running_ || session_ == nullptr || session_->setup().letter == '\0') {
        return {};
    }
    const char letter = session_->setup().letter;
    return runReport(ORVALIN_VERSION, {driveReport(describeDrive(letter), session_->reportedRun())})
               .dump(2) +
           "\n";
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
