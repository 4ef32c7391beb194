#pragma once

#include "platform/DriveTable.h"
#include "platform/TableFileService.h"

// The file and volume services on Windows, for the drive letters of the table. Every query first
// checks that the drive's root still holds the volume it had (its serial number); when it does
// not, the drive is gone: the queries give -1 and nothing is created there (NotReady).
class WindowsFileService : public TableFileService {
public:
    explicit WindowsFileService(DriveTable table) : TableFileService(std::move(table), '\\') {}

    std::int64_t DiskFree(int driveNum) override;
    std::int64_t DiskSize(int driveNum) override;
    CreateResult create(char driveLetter, const std::string& path) override;
    // Reserves with SetFileValidData where the system tells the clusters' places
    // (QuickReservation.h); the reservation's names are full paths.
    ReserveResult reserveSamples(char driveLetter,
                                 const std::function<std::string(int attempt)>& leafName,
                                 int samples) override;
};
