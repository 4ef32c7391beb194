#pragma once

#include "engine/FileService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A small device for tests: a capacity in bytes, test files in memory, and faults injected by
// block. Reads right after writes come from a cache, as on a real system; after dropCache they
// come from the medium, which can lose writes or fail reads of its own.
class FakeDevice : public FileService {
public:
    enum class Op { Write, Read };
    struct Fault {
        Op op;
        std::int64_t block;
        int code;
        int pass = 0; // 0: the first such operation on the block (in any file), 1: the second
    };

    struct File {
        std::vector<std::uint8_t> cache;
        std::vector<std::uint8_t> medium;
        bool cached = true;
        std::int64_t base = 0; // the device's bytes in use as the file was made
    };

    explicit FakeDevice(std::int64_t capacityBytes) : capacity(capacityBytes) {}

    std::int64_t DiskFree(int driveNum) override;
    std::int64_t writableBytes(int driveNum) override;
    std::int64_t DiskSize(int driveNum) override;
    std::string rootPath(char driveLetter) override;
    CreateResult create(char driveLetter, const std::string& path) override;
    bool driveWritable(char driveLetter) override;

    std::int64_t used() const;
    const File& file(const std::string& path) const { return *files.at(path); }
    std::vector<std::string> names() const;

    std::int64_t capacity;
    std::int64_t freeOverride = -2; // -2: computed from the capacity
    std::int64_t keptForRoot = 0;   // free bytes the user cannot have and the run, as root, can
    int createCode = 0;
    int closeCode = 0;
    std::vector<Fault> faults;
    std::set<std::int64_t> mediumLosesWrites; // blocks whose writes never reach the medium
    std::set<std::int64_t> mediumReadFails;   // blocks the medium cannot give back (code 1117)
    std::set<std::int64_t> cacheGarbles; // blocks that read back from the cache with a bit flipped
    int dropCacheCode = 0;
    std::function<void()> onDropCache;      // called as a file is dropped from the cache
    std::function<void()> onReadAfterDrop;  // called as a dropped file is read back
    std::function<void()> onStartWriteback; // called as writeback to the medium is started
    // Called as writeback of bytes is started and waited for, and as bytes are read from the
    // medium, with their place among the device's bytes: files lie one after the other in the
    // order they were made.
    enum class Medium { WritebackStarted, WritebackWaited, Read };
    std::function<void(Medium event, std::int64_t position, std::int64_t bytes)> onMedium;
    int truncateCode = 0;
    int writebackCode = 0; // what every wait for writeback gives
    // The device goes away at the first write at this block or beyond: from then on every
    // operation fails with goneCode and the drive is neither writable nor measurable.
    std::int64_t goneAtBlock = -1;
    int goneCode = 21;
    bool gone = false;
    std::int64_t wentAtBlock = -1; // the block of the write it went at
    std::int64_t operationsWhileGone = 0;
    std::vector<std::int64_t> mediumRereads; // blocks read from the medium past the cache
    std::map<std::string, std::shared_ptr<File>> files;
    std::vector<char> createdOnDrives;

private:
    friend class FakeTestFile;
    int faultFor(Op op, std::int64_t first, std::size_t size);
    std::map<std::pair<int, std::int64_t>, int> opCounts_;
};
