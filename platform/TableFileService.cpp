/*
 * Answers root paths, writability and claims from the drive table by letter, and driveOfNumber
 * maps the volume queries' numbers onto those letters.
 */
#include "TableFileService.h"

#include "DriveLocks.h"
#include "DrivePresence.h"

const Drive* TableFileService::driveOfNumber(int driveNum) const {
    // Numbers 1 to 26 stand for letters A to Z, so 3 finds drive 'C'; any other number has no
    // drive.
    if (driveNum < 1 || driveNum > 26) {
        return nullptr;
    }
    return table_.find(static_cast<char>('A' + driveNum - 1));
}

std::string TableFileService::rootPath(char driveLetter) {
    const Drive* drive = table_.find(driveLetter);
    if (drive == nullptr) {
        // Empty for a letter the table lacks.
        return {};
    }
    const std::string& mount = drive->mountPath;
    // Adds the separator only when it is missing: "/media/E" becomes "/media/E/", while "/" stays
    // as it is.
    return mount.ends_with(separator_) ? mount : mount + separator_;
}

bool TableFileService::driveWritable(char driveLetter) {
    const Drive* drive = table_.find(driveLetter);
    return drive != nullptr && driveTakesWrites(*drive);
}

DriveClaim TableFileService::claimDrive(char driveLetter) {
    const Drive* drive = table_.find(driveLetter);
    // Letters outside the table fall back to the base service's claim.
    return drive != nullptr ? lockDrive(*drive) : FileService::claimDrive(driveLetter);
}
