/*
 * Declares the plain run. execute has the frame hand each test file to testFile, which steps the
 * 0x00/0xFF write-and-read cycle, batched where settings and the plan allow, drops to
 * block-by-block from the failed stage or at a stop, and then, if asked and not stopped, reads
 * every block again from the medium. Block is the cursor they all share: the next untested block
 * of the current file, reset for each file and used for every report, pause, truncate and
 * writeback.
 */
#pragma once

#include "BatchCycle.h"
#include "BatchPlan.h"
#include "DriveRun.h"
#include "FileService.h"
#include "RunFrame.h"
#include "WritebackPacer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The plain run: fills the chosen drive's free space with test files, writing every block with
// 0x00 and 0xFF, reading each back and comparing, and reports through the window. Throws
// IoException when a test file cannot be created or closed.
class PlainRun : public DriveRun {
public:
    PlainRun(const RunSeat& seat, const RunSettings& settings);
    void execute() override;
    RunResult result() const override;

private:
    using BlockBuffer = std::array<std::uint8_t, BlockBytes>;

    void testFile(TestFile& file);
    bool cycleStep(TestFile& file, WritebackPacer& pacer, BatchCycle& batch, BatchPlan& plan);
    bool pausedToStop();
    bool reportBatch(WritebackPacer& pacer, const BatchCycle& batch, std::int64_t count);
    bool redoBlockByBlock(TestFile& file, WritebackPacer& pacer, const BatchCycle& batch,
                          BatchCycle::Stage failed, std::int64_t count);
    bool cycleFrom(TestFile& file, BatchCycle::Stage stage, bool firstMismatch);
    bool blockCycleStep(TestFile& file, WritebackPacer& pacer, bool eventsHandled = false);
    bool cycleStepEnd(WritebackPacer& pacer);
    bool writebackFailed(int code);
    bool ended();
    void verifyFromMedium(TestFile& file, WritebackPacer& pacer);
    bool flushToMedium(TestFile& file, WritebackPacer& pacer);
    bool pause(RunPhase phase, std::int64_t block);
    bool verifyPause(std::int64_t block);
    bool checkChunk(const std::uint8_t* data, std::int64_t first, std::int64_t count);
    bool rereadChunk(TestFile& file, std::int64_t first, std::int64_t count, int code);
    bool verifyOneByOne(TestFile& file, std::int64_t first, std::int64_t count);
    void checkVerified(const std::uint8_t* data, std::int64_t block);
    void closeTestFile(TestFile& file);
    void showStatus(const char* action, std::int64_t block);
    int readBack(TestFile& file, std::int64_t offset);
    bool stopped(int code);
    void CheckIO(int code);
    void CheckBlock(const std::uint8_t* block, std::uint8_t expected);

    RunFrame frame_;
    RunWindow& window_;
    RunSettings settings_;
    // Block * BlockBytes is the size the file has reached, given to the progress and the frame
    // when the file ends.
    std::int64_t Block = 0;
    // One block read back; a failed read fills it with 0x80 so it matches neither pattern.
    BlockBuffer buffer_{};
    std::vector<std::uint8_t> chunk_; // the verification's reads
    struct ScaledPosition {
        // -1 matches no real position, so the first status always builds its text.
        std::int64_t value = -1;
        const char* unit = "";
        bool operator==(const ScaledPosition&) const = default;
    };
    std::string status1_;
    std::string status2_;
    ScaledPosition shownPosition_;
};
