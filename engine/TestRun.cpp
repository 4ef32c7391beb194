#include "TestRun.h"

#include "BadSectorReader.h"
#include "IntToStrWithCommas.h"
#include "IoException.h"
#include "ResultCodes.h"
#include "TestFileName.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t FreeSpaceFloor = 1024;
constexpr std::int64_t KB = 1024;
constexpr std::int64_t MB = KB * KB;
constexpr std::uint8_t FirstPattern = 0x00;
constexpr std::uint8_t SecondPattern = 0xFF;
constexpr std::uint8_t ReadMarker = 0x80;
constexpr auto BlockBytes = static_cast<std::size_t>(BlockSize);
// Names taken by files of earlier runs are skipped up to this many times before giving up.
constexpr int MaxNameClashes = 9999;
// Verification reads this many blocks at once and lets the window handle events in between.
constexpr std::int64_t VerifyChunkBlocks = 128;

struct Patterns {
    std::array<std::uint8_t, BlockSize> first;
    std::array<std::uint8_t, BlockSize> second;
    Patterns() {
        first.fill(FirstPattern);
        second.fill(SecondPattern);
    }
    const std::uint8_t* of(std::uint8_t value) const {
        return value == FirstPattern ? first.data() : second.data();
    }
};

const Patterns patterns;

class NoProgress : public RunProgress {
public:
    void progressed(const RunFigures&) override {}
};

NoProgress noProgress;

// True when every byte of the block is value. The C library's compare is vectorised for the
// machine it runs on, and this runs twice per block.
bool blockHolds(const std::uint8_t* block, std::uint8_t value) {
    return std::memcmp(block, patterns.of(value), BlockBytes) == 0;
}

} // namespace

TestRun::TestRun(RunWindow& window, FileService& files, const TimeTextSource& timeText,
                 const RunSettings& settings, RunProgress* progress)
    : window_(window), files_(files), timeText_(timeText), settings_(settings),
      progress_(progress != nullptr ? *progress : noProgress), driveWatch_(files) {}

RunResult TestRun::result() const {
    RunResult result;
    result.figures = figures_;
    return result;
}

void TestRun::execute() {
    window_.clearLog();
    DriveLetter = window_.drive();
    if (DriveLetter == '\0') {
        window_.addLogLine("Select a drive first");
        return;
    }
    DriveNum = driveNumber(DriveLetter);
    window_.setAbortEnabled(true);
    window_.setStopFlag(false);
    ErrorCount = 0;
    TotalBytes = 0;
    try {
        fillDrive();
    } catch (...) {
        window_.setAbortEnabled(false);
        throw;
    }
    window_.setAbortEnabled(false);
    window_.addLogLine(" ");
    window_.addLogLine("Finished Testing");
    window_.addLogLine(std::to_string(ErrorCount) + " errors");
    window_.addLogLine(IntToStrWithCommas(TotalBytes) + " bytes tested");
    reportProgress(RunPhase::Ended, Block);
}

void TestRun::fillDrive() {
    figures_.bytesExpected = files_.DiskFree(DriveNum);
    for (std::int64_t free = figures_.bytesExpected; free > FreeSpaceFloor;
         free = files_.DiskFree(DriveNum)) {
        std::string path;
        CreateResult created = createTestFile(path);
        if (!created.file) {
            break;
        }
        ++figures_.fileNumber;
        progress_.fileStarted(path);
        window_.addLogLine("Testing \"" + path + "\"");
        testFile(*created.file);
        if (window_.stopFlag()) {
            break;
        }
    }
}

CreateResult TestRun::createTestFile(std::string& path) {
    const std::string root = files_.rootPath(DriveLetter);
    const std::string timeText = timeText_();
    // The locale's text may hold any character; a separator would put the file in another folder.
    if (timeText.find_first_of("/\\") != std::string::npos) {
        throw IoException(ResultCode::InvalidFilename);
    }
    for (int clash = 1;; ++clash) {
        path = root + testFileLeafName(timeText, clash);
        CreateResult created = files_.create(DriveLetter, path);
        if (created.code == ResultCode::Success) {
            return created;
        }
        // A drive that went away after an earlier file ends the run like a full one; a drive
        // that could not take the first file is the user's to hear of.
        if (created.code != ResultCode::FileExists && figures_.fileNumber > 0 &&
            driveWatch_.goneAfterFailure(DriveLetter)) {
            return created;
        }
        if (created.code != ResultCode::FileExists || clash == MaxNameClashes) {
            throw IoException(created.code);
        }
    }
}

void TestRun::testFile(TestFile& file) {
    Block = 0;
    userStopped_ = false;
    try {
        WritebackPacer pacer(file);
        BatchCycle batch(file);
        BatchPlan plan([this] { return files_.DiskFree(DriveNum); });
        while (cycleStep(file, pacer, batch, plan)) {
        }
        progress_.fileEnded(Block * BlockSize);
        // Nothing can be read back from a drive that has gone.
        if (settings_.verifyFromMedium && !userStopped_ && !driveWatch_.gone()) {
            // A full volume set the stop flag; clear it meanwhile so that only Abort or Quit
            // can end the verification, and keep it set for the file loop afterwards.
            const bool volumeFull = window_.stopFlag();
            window_.setStopFlag(false);
            verifyFromMedium(file, pacer);
            window_.setStopFlag(window_.stopFlag() || volumeFull || driveWatch_.gone());
        }
    } catch (...) {
        closeTestFile(file);
        throw;
    }
    closeTestFile(file);
}

// The cycle over the next blocks, batched where it can be; false when the cycle ends.
bool TestRun::cycleStep(TestFile& file, WritebackPacer& pacer, BatchCycle& batch, BatchPlan& plan) {
    const std::int64_t count =
        settings_.batched ? plan.next(settings_.maxBlocksPerFile - Block) : 1;
    if (count <= 1) {
        return blockCycleStep(file, pacer);
    }
    if (pausedToStop()) {
        return blockCycleStep(file, pacer, true);
    }
    const BatchPlan::Clock::time_point start = BatchPlan::Clock::now();
    const BatchCycle::Stage failed = batch.run(Block, count);
    const bool more = failed == BatchCycle::Done
                          ? reportBatch(pacer, batch, count)
                          : redoBlockByBlock(file, pacer, batch, failed, count);
    plan.done(count, BatchPlan::Clock::now() - start);
    return more;
}

// Shows where the cycle stands and lets the window handle events; true when Abort or Quit came.
bool TestRun::pausedToStop() {
    showStatus("Testing block ", Block);
    return !pause(RunPhase::Writing, Block);
}

// The blocks of a batch that completed, logged as the block-by-block cycle would log them.
bool TestRun::reportBatch(WritebackPacer& pacer, const BatchCycle& batch, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (batch.firstMismatch(i)) {
            reportMismatch(Block);
        }
        if (batch.secondMismatch(i)) {
            reportMismatch(Block);
        }
        ++Block;
        if (!cycleStepEnd(pacer)) {
            return false;
        }
    }
    return true;
}

// Where an operation of the batch failed, each block goes on alone from that stage, so that every
// error is reported at its own block and the stages that went well are not done twice. Events
// are handled before each block, as in the block-by-block cycle, since failing operations can be
// slow. A stop inside the batch first cuts off what the batch wrote past the current block, so
// the file ends as the block-by-block cycle would end it there.
bool TestRun::redoBlockByBlock(TestFile& file, WritebackPacer& pacer, const BatchCycle& batch,
                               BatchCycle::Stage failed, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0 && pausedToStop()) {
            if (const int code = file.truncate(Block * BlockSize); code != ResultCode::Success) {
                reportIoError(Block, code);
            }
            return blockCycleStep(file, pacer, true);
        }
        if (!cycleFrom(file, failed, batch.firstMismatch(i))) {
            return false;
        }
        ++Block;
        if (!cycleStepEnd(pacer)) {
            return false;
        }
    }
    return true;
}

// One pass of the block cycle; false when the cycle ends. eventsHandled: the caller has just
// let the window handle events for this block.
bool TestRun::blockCycleStep(TestFile& file, WritebackPacer& pacer, bool eventsHandled) {
    if (!eventsHandled) {
        pausedToStop();
    }
    userStopped_ = window_.stopFlag();
    if (!cycleFrom(file, BatchCycle::FirstWrite, false)) {
        return false;
    }
    ++Block;
    return cycleStepEnd(pacer);
}

// The current block's cycle from stage on; firstMismatch says how the first read-back went when
// it is not done here. False when the stop flag ends the cycle. Every pass writes at its own
// block, so a failed read cannot shift later blocks.
bool TestRun::cycleFrom(TestFile& file, BatchCycle::Stage stage, bool firstMismatch) {
    const std::int64_t offset = Block * BlockSize;
    if (stage <= BatchCycle::FirstWrite &&
        stopped(file.write(offset, patterns.of(FirstPattern), BlockBytes))) {
        return false;
    }
    if (stage <= BatchCycle::FirstRead) {
        if (stopped(readBack(file, offset))) {
            return false;
        }
        CheckBlock(buffer_.data(), FirstPattern);
    } else if (firstMismatch) {
        reportMismatch(Block);
    }
    if (stage <= BatchCycle::SecondWrite &&
        stopped(file.write(offset, patterns.of(SecondPattern), BlockBytes))) {
        return false;
    }
    if (stopped(readBack(file, offset))) {
        return false;
    }
    CheckBlock(buffer_.data(), SecondPattern);
    return true;
}

bool TestRun::cycleStepEnd(WritebackPacer& pacer) {
    if (writebackFailed(pacer.written(Block * BlockSize))) {
        return false;
    }
    return !window_.stopFlag() && Block < settings_.maxBlocksPerFile;
}

// A writeback that fails while the drive is still there is left to the flush and the
// verification, which name the blocks it lost; one that fails because the drive went ends the file.
bool TestRun::writebackFailed(int code) {
    if (code == ResultCode::Success || !driveWatch_.goneAfterFailure(DriveLetter)) {
        return false;
    }
    reportIoError(Block, code);
    window_.setStopFlag(true);
    return true;
}

// A read-back right after a write may come from the cache, so every counted block is read once
// more from the medium; otherwise a drive that loses what it is given would pass.
void TestRun::verifyFromMedium(TestFile& file, WritebackPacer& pacer) {
    if (!flushToMedium(file, pacer)) {
        return;
    }
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(VerifyChunkBlocks * BlockSize));
    for (std::int64_t first = 0; first < Block; first += VerifyChunkBlocks) {
        const std::int64_t count = std::min(VerifyChunkBlocks, Block - first);
        if (!verifyPause(first)) {
            return;
        }
        const std::size_t bytes = static_cast<std::size_t>(count) * BlockBytes;
        const int code = file.read(first * BlockSize, chunk.data(), bytes);
        if (code != ResultCode::Success) {
            if (driveWatch_.goneAfterFailure(DriveLetter)) {
                reportUnverified(first, code);
                return;
            }
            if (!verifyOneByOne(file, first, count)) {
                return;
            }
            continue;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            checkVerified(chunk.data() + i * BlockSize, first + i);
        }
        figures_.bytesVerified += static_cast<std::int64_t>(bytes);
    }
    // The labels keep the last block the verification reached.
    if (Block > 0) {
        showStatus("Verifying block ", Block - 1);
    }
}

// Puts the file on the medium a step at a time, hearing Abort and Quit in between, and drops it
// from the cache; false when the verification is not to follow.
bool TestRun::flushToMedium(TestFile& file, WritebackPacer& pacer) {
    for (bool more = true; more;) {
        if (!pause(RunPhase::Flushing, Block)) {
            return false;
        }
        more = pacer.flushStep(Block * BlockSize);
    }
    int flushed = file.dropCache();
    // A writeback that failed on the way is the cause: a file system may turn read-only over it,
    // and then the flush tells only that.
    if (pacer.firstFailure() != ResultCode::Success) {
        flushed = pacer.firstFailure();
    }
    if (flushed != ResultCode::Success) {
        // Writes the medium refused may stay in the cache: the failure counts as an error so
        // the summary cannot read "0 errors" whatever the reads below find.
        reportIoError(Block, flushed);
        ++ErrorCount;
        return !driveWatch_.goneAfterFailure(DriveLetter);
    }
    return true;
}

// Shows where the verification stands and lets the window handle events; false when Abort or
// Quit asks it to end.
bool TestRun::verifyPause(std::int64_t block) {
    showStatus("Verifying block ", block);
    return pause(RunPhase::Verifying, block);
}

bool TestRun::pause(RunPhase phase, std::int64_t block) {
    reportProgress(phase, block);
    window_.processEvents();
    return !window_.stopFlag();
}

// Reads a chunk that failed again from the medium itself, to tell which blocks it cannot give
// back. A dying medium can take long over each failed read, so Abort and Quit are heard before
// each.
bool TestRun::verifyOneByOne(TestFile& file, std::int64_t first, std::int64_t count) {
    BadSectorReader::Listener listener;
    listener.pause = [this](std::int64_t block) { return verifyPause(block); };
    listener.read = [this](std::int64_t block, const std::uint8_t* data) {
        checkVerified(data, block);
        figures_.bytesVerified += BlockSize;
    };
    listener.failed = [this](std::int64_t block, int code) {
        if (driveWatch_.goneAfterFailure(DriveLetter)) {
            reportUnverified(block, code);
            return false;
        }
        reportIoError(block, code);
        reportMismatch(block);
        figures_.bytesVerified += BlockSize;
        return true;
    };
    return BadSectorReader(file).reread(first, count, listener);
}

void TestRun::checkVerified(const std::uint8_t* data, std::int64_t block) {
    if (!blockHolds(data, SecondPattern)) {
        reportMismatch(block);
    }
}

void TestRun::closeTestFile(TestFile& file) {
    const std::int64_t bytes = Block * BlockSize;
    window_.addLogLine(IntToStrWithCommas(bytes) + " bytes tested");
    TotalBytes += bytes;
    file.close();
    window_.refreshFileList();
}

void TestRun::showStatus(const char* action, std::int64_t block) {
    status1_.assign(action);
    appendIntWithCommas(status1_, block);
    window_.setStatus1(status1_);

    const std::int64_t position = block * BlockSize;
    ScaledPosition scaled{position, " B"};
    if (position > MB) {
        scaled = {position / MB, " MB"};
    } else if (position > KB) {
        scaled = {position / KB, " KB"};
    }
    // The text changes only every few blocks; the window still gets it on every block.
    if (scaled != shownPosition_) {
        shownPosition_ = scaled;
        status2_.clear();
        appendIntWithCommas(status2_, scaled.value);
        status2_ += scaled.unit;
    }
    window_.setStatus2(status2_);
}

// A successful read fills the whole buffer, so the read marker only matters when a read fails:
// whatever part did not arrive must fail the compare against either pattern.
int TestRun::readBack(TestFile& file, std::int64_t offset) {
    const int code = file.read(offset, buffer_.data(), BlockBytes);
    if (code != ResultCode::Success) {
        buffer_.fill(ReadMarker);
    }
    return code;
}

bool TestRun::stopped(int code) {
    CheckIO(code);
    return window_.stopFlag();
}

void TestRun::CheckIO(int code) {
    LastIOResult = code;
    if (code == ResultCode::Success) {
        return;
    }
    if (code == ResultCode::DiskFull) {
        window_.setStopFlag(true);
        return;
    }
    reportIoError(Block, code);
    // A drive that has gone ends the file as a full one would.
    if (driveWatch_.goneAfterFailure(DriveLetter)) {
        window_.setStopFlag(true);
    }
}

void TestRun::CheckBlock(const std::uint8_t* block, std::uint8_t expected) {
    if (!blockHolds(block, expected)) {
        reportMismatch(Block);
    }
}

void TestRun::reportIoError(std::int64_t block, int code) {
    ++figures_.ioErrorLines;
    progress_.blocksFailed(oneBlockFailed(figures_.fileNumber, block, code));
    window_.addErrorLine("IO Error at Block " + std::to_string(block) + ": " +
                         std::to_string(code));
}

// The drive went while the file was read back: the rest of it is unverified, so the failure
// counts as an error and the summary cannot read "0 errors".
void TestRun::reportUnverified(std::int64_t block, int code) {
    reportIoError(block, code);
    ++ErrorCount;
}

void TestRun::reportMismatch(std::int64_t block) {
    window_.addErrorLine("Error in block " + std::to_string(block));
    ++ErrorCount;
    progress_.blocksFailed(oneBlockFailed(figures_.fileNumber, block, 0));
}

void TestRun::reportProgress(RunPhase phase, std::int64_t block) {
    figures_.phase = phase;
    figures_.block = block;
    // Once the run has ended, the last file's blocks are in the total already.
    figures_.bytesTested = TotalBytes + (phase == RunPhase::Ended ? 0 : Block * BlockSize);
    figures_.errorCount = ErrorCount;
    figures_.driveGone = driveWatch_.gone();
    progress_.progressed(figures_);
}
