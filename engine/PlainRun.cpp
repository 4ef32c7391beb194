#include "PlainRun.h"

#include "BadSectorReader.h"
#include "ReadPacer.h"
#include "ResultCodes.h"
#include "util/IntToStrWithCommas.h"

#include <cstring>

namespace {

constexpr std::int64_t KB = 1024;
constexpr std::int64_t MB = KB * KB;
constexpr std::uint8_t FirstPattern = 0x00;
constexpr std::uint8_t SecondPattern = 0xFF;
constexpr std::uint8_t ReadMarker = 0x80;
// The verification lets the window handle events at least every this many blocks.
constexpr std::int64_t VerifyChunkBlocks = 128;

struct Patterns {
    std::array<std::uint8_t, BlockBytes> first;
    std::array<std::uint8_t, BlockBytes> second;
    Patterns() {
        first.fill(FirstPattern);
        second.fill(SecondPattern);
    }
    const std::uint8_t* of(std::uint8_t value) const {
        return value == FirstPattern ? first.data() : second.data();
    }
};

const Patterns patterns;

// True when every byte of the block is value. The C library's compare is vectorised for the
// machine it runs on, and this runs twice per block.
bool blockHolds(const std::uint8_t* block, std::uint8_t value) {
    return std::memcmp(block, patterns.of(value), BlockBytes) == 0;
}

} // namespace

PlainRun::PlainRun(const RunSeat& seat, const RunSettings& settings)
    : frame_(seat.window, seat.files, seat.timeText, seat.progress, seat.clock,
             settings.maxBlocksPerFile),
      window_(seat.window), settings_(settings) {}

RunResult PlainRun::result() const {
    RunResult result;
    result.figures = frame_.figures();
    return result;
}

void PlainRun::execute() {
    frame_.run(
        [this] {
            frame_.fillDrive(
                [this](std::unique_ptr<TestFile> file, const std::string&) { testFile(*file); });
        },
        [] {});
}

void PlainRun::testFile(TestFile& file) {
    Block = 0;
    try {
        WritebackPacer pacer = frame_.pacerFor(file);
        BatchCycle batch(file);
        BatchPlan plan([this] { return frame_.writableBytes(); });
        while (cycleStep(file, pacer, batch, plan)) {
        }
        frame_.progress().fileEnded(Block * BlockBytes);
        // Nothing is read back after a stop, nor from a drive that has gone.
        if (settings_.verifyFromMedium && !frame_.runEnded()) {
            verifyFromMedium(file, pacer);
        }
    } catch (...) {
        closeTestFile(file);
        throw;
    }
    closeTestFile(file);
}

// The cycle over the next blocks, batched where it can be; false when the cycle ends.
bool PlainRun::cycleStep(TestFile& file, WritebackPacer& pacer, BatchCycle& batch,
                         BatchPlan& plan) {
    const std::int64_t count = settings_.batched ? plan.next(frame_.blocksLeft(Block)) : 1;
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
bool PlainRun::pausedToStop() {
    showStatus("Testing block ", Block);
    return !pause(RunPhase::Writing, Block);
}

// The blocks of a batch that completed, logged as the block-by-block cycle would log them.
bool PlainRun::reportBatch(WritebackPacer& pacer, const BatchCycle& batch, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (batch.firstMismatch(i)) {
            frame_.reportMismatch(Block);
        }
        if (batch.secondMismatch(i)) {
            frame_.reportMismatch(Block);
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
bool PlainRun::redoBlockByBlock(TestFile& file, WritebackPacer& pacer, const BatchCycle& batch,
                                BatchCycle::Stage failed, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0 && pausedToStop()) {
            if (const int code = file.truncate(Block * BlockBytes); code != ResultCode::Success) {
                frame_.reportIoError(Block, code);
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
bool PlainRun::blockCycleStep(TestFile& file, WritebackPacer& pacer, bool eventsHandled) {
    if (!eventsHandled) {
        pausedToStop();
    }
    if (!cycleFrom(file, BatchCycle::FirstWrite, false)) {
        return false;
    }
    ++Block;
    return cycleStepEnd(pacer);
}

// The current block's cycle from stage on; firstMismatch says how the first read-back went when
// it is not done here. False when the stop flag ends the cycle. Every pass writes at its own
// block, so a failed read cannot shift later blocks.
bool PlainRun::cycleFrom(TestFile& file, BatchCycle::Stage stage, bool firstMismatch) {
    const std::int64_t offset = Block * BlockBytes;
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
        frame_.reportMismatch(Block);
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

bool PlainRun::cycleStepEnd(WritebackPacer& pacer) {
    if (writebackFailed(frame_.paceWriteback(pacer, Block * BlockBytes)) || ended()) {
        return false;
    }
    return !frame_.atBlockLimit(Block);
}

// True when the file's cycle is to end: a full or vanished drive, Abort or Quit.
bool PlainRun::ended() {
    return frame_.stopAsked() || frame_.fileEnded();
}

// A writeback that fails while the drive is still there is left to the flush and the
// verification, which name the blocks it lost; one that fails because the drive went ends the file.
bool PlainRun::writebackFailed(int code) {
    if (code == ResultCode::Success || !frame_.goneAfterFailure()) {
        return false;
    }
    frame_.reportIoError(Block, code);
    return true;
}

// A read-back right after a write may come from the cache, so every counted block is read once
// more from the medium; otherwise a drive that loses what it is given would pass.
void PlainRun::verifyFromMedium(TestFile& file, WritebackPacer& pacer) {
    if (!flushToMedium(file, pacer)) {
        return;
    }
    chunk_.resize(static_cast<std::size_t>(ReadPacer::MaxBlocks * BlockBytes));
    ReadPacer reads;
    ReadBackSteps steps;
    steps.pause = [this](std::int64_t block) { return verifyPause(block); };
    steps.buffer = [this] { return chunk_.data(); };
    steps.read = [this, &file](std::int64_t first, std::int64_t count, int code) {
        return code == ResultCode::Success ? checkChunk(chunk_.data(), first, count)
                                           : rereadChunk(file, first, count, code);
    };
    if (!frame_.readBack(file, Block, reads, steps)) {
        return;
    }
    // The labels keep the last block the verification reached.
    if (Block > 0) {
        showStatus("Verifying block ", Block - 1);
    }
}

// Compares a chunk read back, letting the window handle events at least every VerifyChunkBlocks
// so that the labels move and Abort is heard however large the reads are; false when stopped.
bool PlainRun::checkChunk(const std::uint8_t* data, std::int64_t first, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0 && i % VerifyChunkBlocks == 0) {
            if (!verifyPause(first + i)) {
                return false;
            }
        }
        checkVerified(data + i * BlockBytes, first + i);
        frame_.figures().bytesVerified += BlockBytes;
    }
    return true;
}

// A chunk that could not be read: the drive has gone, or its blocks are read again one by one to
// tell which fail; false when the verification ends.
bool PlainRun::rereadChunk(TestFile& file, std::int64_t first, std::int64_t count, int code) {
    return !frame_.goneWithFailure(first, code) && verifyOneByOne(file, first, count);
}

// Puts the file on the medium, hearing Abort and Quit in between, and drops it from the cache;
// false when the verification is not to follow.
bool PlainRun::flushToMedium(TestFile& file, WritebackPacer& pacer) {
    const std::int64_t bytes = Block * BlockBytes;
    return frame_.flush(pacer, bytes, Block, bytes) && frame_.dropToMedium(file, pacer, Block);
}

// Shows where the verification stands and lets the window handle events; false when Abort or
// Quit asks it to end.
bool PlainRun::verifyPause(std::int64_t block) {
    showStatus("Verifying block ", block);
    return pause(RunPhase::Verifying, block);
}

bool PlainRun::pause(RunPhase phase, std::int64_t block) {
    return frame_.pause(phase, block, Block * BlockBytes);
}

// Reads a chunk that failed again from the medium itself, to tell which blocks it cannot give
// back. A dying medium can take long over each failed read, so Abort and Quit are heard before
// each.
bool PlainRun::verifyOneByOne(TestFile& file, std::int64_t first, std::int64_t count) {
    BadSectorReader::Listener listener;
    listener.pause = [this](std::int64_t block) { return verifyPause(block); };
    listener.read = [this](std::int64_t block, const std::uint8_t* data) {
        checkVerified(data, block);
        frame_.figures().bytesVerified += BlockBytes;
    };
    listener.failed = [this](std::int64_t block, int code) {
        if (frame_.goneWithFailure(block, code)) {
            return false;
        }
        frame_.reportIoError(block, code);
        frame_.reportMismatch(block);
        frame_.figures().bytesVerified += BlockBytes;
        return true;
    };
    return BadSectorReader(file).reread(first, count, listener);
}

void PlainRun::checkVerified(const std::uint8_t* data, std::int64_t block) {
    if (!blockHolds(data, SecondPattern)) {
        frame_.reportMismatch(block);
    }
}

void PlainRun::closeTestFile(TestFile& file) {
    frame_.fileTested(Block * BlockBytes);
    file.close();
    window_.refreshFileList();
}

void PlainRun::showStatus(const char* action, std::int64_t block) {
    status1_.assign(action);
    appendIntWithCommas(status1_, block);
    window_.setStatus1(status1_);

    const std::int64_t position = block * BlockBytes;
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
int PlainRun::readBack(TestFile& file, std::int64_t offset) {
    const int code = file.read(offset, buffer_.data(), BlockBytes);
    if (code != ResultCode::Success) {
        buffer_.fill(ReadMarker);
    }
    return code;
}

bool PlainRun::stopped(int code) {
    CheckIO(code);
    return ended();
}

// A full volume ends the file quietly; a drive that has gone ends it after its error line.
void PlainRun::CheckIO(int code) {
    if (code == ResultCode::Success) {
        return;
    }
    if (code == ResultCode::DiskFull) {
        frame_.endFile(FileEnd::VolumeFull);
        return;
    }
    frame_.reportIoError(Block, code);
    frame_.goneAfterFailure();
}

void PlainRun::CheckBlock(const std::uint8_t* block, std::uint8_t expected) {
    if (!blockHolds(block, expected)) {
        frame_.reportMismatch(Block);
    }
}
