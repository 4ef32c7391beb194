/*
 * Defaults: reserving is refused with AccessDenied, and every drive claim is granted, with no
 * holder.
 */
#include "FileService.h"

#include "ResultCodes.h"
#include "SampleSpace.h"

ReserveResult FileService::reserveSamples(char, const std::function<std::string(int)>&, int) {
    return {ResultCode::AccessDenied, 0, nullptr};
}

DriveClaim FileService::claimDrive(char) {
    return {std::make_unique<DriveHold>(), 0};
}
