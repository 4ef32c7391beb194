#pragma once

#include "engine/FileService.h"
#include "platform/DriveTable.h"

// The file and volume services on Windows, for the drive letters of the table. Every query first
// checks that the drive's root still holds the volume it had (its serial number); when it does
// not, the drive is gone: the queries give -1 and nothing is created there (NotReady).
class WindowsFileService : public FileService {
public:
    explicit WindowsFileService(DriveTable table) : table_(std::move(table)) {}

    std::int64_t DiskFree(int driveNum) override;
    std::int64_t DiskSize(int driveNum) override;
    std::string rootPath(char driveLetter) override;
    CreateResult create(char driveLetter, const std::string& path) override;
    bool driveWritable(char driveLetter) override;
    // Reserves with SetFileValidData where the system tells the clusters' places
    // (QuickReservation.h); the reservation's names are full paths.
    ReserveResult reserveSamples(char driveLetter,
                                 const std::function<std::string(int attempt)>& leafName,
                                 int samples) override;
    DriveClaim claimDrive(char driveLetter) override;

    const DriveTable& table() const { return table_; }
    // Serves the drives of table from now on, as the system's drives come and go.
    void setTable(DriveTable table) { table_ = std::move(table); }

private:
    const Drive* driveOfNumber(int driveNum) const;

    DriveTable table_;
};
