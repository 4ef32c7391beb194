#pragma once

#include "DriveTable.h"
#include "engine/FileService.h"

#include <string>
#include <utility>

// What every system's file service answers from its drive table alone, for drives whose roots end
// with the system's separator; the system's own service adds what it asks the system.
class TableFileService : public FileService {
public:
    std::string rootPath(char driveLetter) override;
    bool driveWritable(char driveLetter) override;
    DriveClaim claimDrive(char driveLetter) override;

    const DriveTable& table() const { return table_; }
    // Serves the drives of table from now on, as the system's drives come and go.
    void setTable(DriveTable table) { table_ = std::move(table); }

protected:
    TableFileService(DriveTable table, char separator)
        : table_(std::move(table)), separator_(separator) {}
    // The drive of the volume queries' number (driveNumber); nullptr when there is none.
    const Drive* driveOfNumber(int driveNum) const;

private:
    DriveTable table_;
    char separator_;
};
