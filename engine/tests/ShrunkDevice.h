#pragma once

#include "engine/FileService.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A fake-capacity drive for tests: it claims claimedBytes, but its medium holds only realBytes.
// Sectors get addresses in the order they are first written, across files, as a file system
// on an empty drive gives them; an address past the real size either wraps onto the real
// sectors or, in limbo, loses its writes and reads back as zeros. Reads right after writes come
// from a cache until the file's cache is dropped.
class ShrunkDevice : public FileService {
public:
    enum class Beyond { Wraps, Limbo };

    ShrunkDevice(std::int64_t claimedBytes, std::int64_t realBytes, Beyond beyond = Beyond::Wraps);

    std::int64_t DiskFree(int driveNum) override;
    std::int64_t DiskSize(int) override { return claimed_ + usedBefore; }
    std::string rootPath(char driveLetter) override;
    CreateResult create(char driveLetter, const std::string& path) override;
    bool driveWritable(char) override { return true; }

    // Bytes taken by other files before the run, on top of the claimed free space.
    std::int64_t usedBefore = 0;
    // Bytes every write takes at most, as a file system near full may write less than asked.
    std::int64_t writeLimit = -1;

private:
    friend class ShrunkFile;
    struct File {
        std::vector<std::int64_t> addresses; // of each sector
        std::vector<std::uint8_t> cache;
        bool cached = true;
    };
    std::uint8_t* medium(std::int64_t address);

    std::int64_t claimed_;
    Beyond beyond_;
    std::vector<std::uint8_t> medium_;
    std::int64_t nextAddress_ = 0;
    std::map<std::string, std::shared_ptr<File>> files_;
};
