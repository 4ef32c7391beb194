/*
 * Implements WindowsFileService::reserveSamples: it checks that the drive's root still holds the
 * volume recorded in the table, then hands the work to reserveDriveSamples with
 * WindowsReservedFiles as the file type.
 */
#include "WindowsFileService.h"

#include "Volume.h"
#include "WindowsReservedFiles.h"
#include "engine/ResultCodes.h"
#include "platform/FilesSampleReservation.h"

ReserveResult WindowsFileService::reserveSamples(char driveLetter,
                                                 const std::function<std::string(int)>& leafName,
                                                 int samples) {
    const std::string root = rootPath(driveLetter);
    const Drive* drive = table().find(driveLetter);
    const std::optional<VolumeFacts> volumeFacts = volumeFactsOf(root);
    // A drive missing from the table, an empty root and another medium's serial all give NotReady
    // with no space object.
    if (drive == nullptr || !volumeFacts || volumeFacts->serial != drive->deviceId) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    return reserveDriveSamples<WindowsReservedFiles>(*drive, root, root, samples, root,
                                                     volumeFacts->serial, leafName);
}
