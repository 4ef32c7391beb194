#pragma once

#include "BackgroundJob.h"
#include "CapacityFigures.h"
#include "DriveRun.h"
#include "FaultRanges.h"
#include "FileService.h"
#include "ReadPacer.h"
#include "RunFrame.h"
#include "WritebackPacer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CapacitySettings {
    // Tells this run's content from any earlier run's left on the drive.
    std::uint64_t runId = 1;
    std::int64_t maxBlocksPerFile = MaxBlocksPerFile;
    // Blocks per write, and per read at first: large enough to keep the system calls cheap, small
    // enough that Abort is heard within a second on a slow drive.
    std::int64_t chunkBlocks = 512;
};

// The capacity test: fills the drive's free space with test files whose every block holds
// content of its own, and only once every file is written (a drive that wraps its addresses
// overwrites earlier files with later ones) puts them on the medium, drops the caches and reads
// every block back, naming each range of blocks that lost its data and where overwritten data
// went. Logs as the plain run does; throws IoException when a test file cannot be created or
// closed.
class CapacityRun : public DriveRun {
public:
    CapacityRun(const RunSeat& seat, const CapacitySettings& settings);
    CapacityRun(const CapacityRun&) = delete;
    CapacityRun& operator=(const CapacityRun&) = delete;

    void execute() override;
    RunResult result() const override;
    const CapacityFigures& figures() const { return capacity_; }

private:
    struct WrittenFile {
        std::string path;
        std::unique_ptr<TestFile> file;
        std::unique_ptr<WritebackPacer> pacer;
        std::int64_t blocks = 0;
    };

    void fill();
    void writeFile(std::unique_ptr<TestFile> file, const std::string& path);
    bool writeChunk(std::uint32_t index, std::int64_t count);
    std::uint8_t* contentFor(std::uint32_t index, std::int64_t block, std::int64_t count);
    void prepareNext(std::uint32_t index, std::int64_t block);
    bool writeSectorBySector(std::uint32_t index, std::int64_t count);
    bool writeFailed(std::int64_t block, int code);
    void readAll();
    bool flushAll();
    bool readFile(std::uint32_t index);
    bool rereadChunk(std::uint32_t index, std::int64_t first, std::int64_t count);
    void checkInBackground(std::uint32_t index, std::int64_t first, std::int64_t count);
    void settleCheck();
    void classify(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                  std::int64_t count);
    void classifyEach(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                      std::int64_t count);
    void sectorFault(std::uint32_t index, std::int64_t sector, SectorFault fault,
                     SectorPlace holds = {}, int code = 0);
    void reportRange(const FaultRange& range);
    void capacityLines();
    void closeAll();

    RunFrame frame_;
    FileService& files_;
    CapacitySettings settings_;
    CapacityFigures capacity_;
    ReadPacer reads_;
    FaultRanges faults_;

    std::vector<WrittenFile> written_;
    std::vector<std::string> paths_;
    // A chunk is written or read in one buffer while the other is filled or checked beside.
    std::array<std::vector<std::uint8_t>, 2> buffers_;
    std::size_t current_ = 0;
    struct Chunk {
        std::uint32_t file = 0;
        std::int64_t first = -1;
        std::int64_t count = 0;
        bool intact = false; // a check's answer, once waited for
    };
    Chunk ahead_;   // being filled in the other buffer; first is -1 when none is
    Chunk checked_; // being checked in the other buffer; first is -1 when none is
    BackgroundJob background_;
};
