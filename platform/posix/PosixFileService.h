#pragma once

#include "platform/DriveTable.h"
#include "platform/TableFileService.h"

// The file and volume services on POSIX. Every query first checks that the drive's mount path
// still leads to the drive's file system; when it does not, the drive is gone: the queries give
// -1 and nothing is created there (create gives NotReady).
class PosixFileService : public TableFileService {
public:
    explicit PosixFileService(DriveTable table) : TableFileService(std::move(table), '/') {}

    std::int64_t DiskFree(int driveNum) override;
    // As root, the blocks the file system keeps for root too, since root may write them.
    std::int64_t writableBytes(int driveNum) override;
    std::int64_t DiskSize(int driveNum) override;
    CreateResult create(char driveLetter, const std::string& path) override;
    // Reserves with fallocate where the file system has it without writing (QuickReservation.h);
    // the reservation's names are full paths.
    ReserveResult reserveSamples(char driveLetter,
                                 const std::function<std::string(int attempt)>& leafName,
                                 int samples) override;

    // The block device whose cache a FUSE volume's daemon reads through, or empty.
    static std::string cachedDeviceOf(const Drive& drive);
};
