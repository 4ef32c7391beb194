#include "WindowsFileService.h"

#include "Volume.h"
#include "WindowsReservedFiles.h"
#include "engine/ResultCodes.h"
#include "platform/FilesSampleReservation.h"

ReserveResult WindowsFileService::reserveSamples(char driveLetter,
                                                 const std::function<std::string(int)>& leafName,
                                                 int samples) {
    const std::string root = rootPath(driveLetter);
    const Drive* drive = table_.find(driveLetter);
    const std::optional<VolumeFacts> volumeFacts = volumeFactsOf(root);
    if (drive == nullptr || !volumeFacts || volumeFacts->serial != drive->deviceId) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    const ReserveChoice way = reserveWayOn(*drive);
    if (!way.way) {
        return {ResultCode::AccessDenied, 0, nullptr};
    }
    const std::optional<VolumeBytes> volume = volumeBytesOf(root, drive->source);
    if (!volume) {
        return {ResultCode::NotReady, 0, nullptr};
    }
    auto reservation = std::make_unique<FilesSampleReservation<WindowsReservedFiles>>(
        root, root, volumeFacts->serial, leafName);
    // A reservation that failed part way still goes back, so that its files are removed and any
    // that cannot be are named.
    const int code = reservation->reserve(*way.way, *volume, samples);
    return {code, volume->claimed, std::move(reservation)};
}
