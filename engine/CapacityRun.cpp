#include "CapacityRun.h"

#include "BadSectorReader.h"
#include "IntToStrWithCommas.h"
#include "IoException.h"
#include "ResultCodes.h"
#include "TestFileName.h"

#include <algorithm>
#include <exception>

namespace {

constexpr std::int64_t FreeSpaceFloor = 1024;
constexpr auto SectorSize = static_cast<std::int64_t>(SectorBytes);
// Names taken by files of earlier runs are skipped up to this many times before giving up.
constexpr int MaxNameClashes = 9999;

class NoProgress : public RunProgress {
public:
    void progressed(const RunFigures&) override {}
};

NoProgress noProgress;

} // namespace

CapacityRun::CapacityRun(RunWindow& window, FileService& files, const TimeTextSource& timeText,
                         const CapacitySettings& settings, RunProgress* progress)
    : window_(window), files_(files), timeText_(timeText), settings_(settings),
      progress_(progress != nullptr ? *progress : noProgress), driveWatch_(files),
      faults_([this](const FaultRange& range) { reportRange(range); }) {
    for (std::vector<std::uint8_t>& buffer : buffers_) {
        buffer.resize(static_cast<std::size_t>(settings.chunkBlocks * SectorSize));
    }
}

RunResult CapacityRun::result() const {
    RunResult result;
    result.kind = RunKind::Capacity;
    result.figures = figures_;
    result.capacity = capacity_;
    return result;
}

void CapacityRun::execute() {
    window_.clearLog();
    letter_ = window_.drive();
    if (letter_ == '\0') {
        window_.addLogLine("Select a drive first");
        return;
    }
    window_.setAbortEnabled(true);
    window_.setStopFlag(false);
    try {
        writeAll();
        if (!ended_ && !written_.empty()) {
            readAll();
        }
        closeAll();
    } catch (...) {
        window_.setAbortEnabled(false);
        throw;
    }
    window_.setAbortEnabled(false);
    writeSummary();
    reportProgress(RunPhase::Ended, 0);
}

void CapacityRun::writeAll() {
    const int driveNum = driveNumber(letter_);
    figures_.bytesExpected = files_.DiskFree(driveNum);
    const std::int64_t size = files_.DiskSize(driveNum);
    if (size >= 0 && figures_.bytesExpected >= 0) {
        capacity_.usedBefore = size - figures_.bytesExpected;
    }
    for (std::int64_t free = figures_.bytesExpected; free > FreeSpaceFloor && !full_ && !ended_;
         free = files_.DiskFree(driveNum)) {
        if (!createFile()) {
            break;
        }
        const auto index = static_cast<std::uint32_t>(written_.size() - 1);
        writeFile(index);
        const std::int64_t bytes = written_[index].blocks * SectorSize;
        progress_.fileEnded(bytes);
        window_.addLogLine(IntToStrWithCommas(bytes) + " bytes tested");
        totalBytes_ += bytes;
    }
}

bool CapacityRun::createFile() {
    const std::string root = files_.rootPath(letter_);
    const std::string timeText = timeText_();
    // The locale's text may hold any character; a separator would put the file in another folder.
    if (timeText.find_first_of("/\\") != std::string::npos) {
        throw IoException(ResultCode::InvalidFilename);
    }
    for (int clash = 1;; ++clash) {
        const std::string path = root + testFileLeafName(timeText, clash);
        CreateResult created = files_.create(letter_, path);
        if (created.code == ResultCode::Success) {
            WrittenFile& file = written_.emplace_back();
            file.path = path;
            file.file = std::move(created.file);
            file.pacer = std::make_unique<WritebackPacer>(*file.file);
            paths_.push_back(path);
            ++figures_.fileNumber;
            progress_.fileStarted(path);
            window_.addLogLine("Testing \"" + path + "\"");
            return true;
        }
        // A drive that went away after an earlier file ends the run like a full one; a drive
        // that could not take the first file is the user's to hear of.
        if (created.code != ResultCode::FileExists && !written_.empty() &&
            driveWatch_.goneAfterFailure(letter_)) {
            ended_ = true;
            return false;
        }
        if (created.code != ResultCode::FileExists || clash == MaxNameClashes) {
            throw IoException(created.code);
        }
    }
}

void CapacityRun::writeFile(std::uint32_t index) {
    WrittenFile& file = written_[index];
    while (file.blocks < settings_.maxBlocksPerFile && !full_ && !ended_) {
        if (!pause(RunPhase::Writing, file.blocks)) {
            ended_ = true;
            return;
        }
        const std::int64_t count =
            std::min(settings_.chunkBlocks, settings_.maxBlocksPerFile - file.blocks);
        if (!writeChunk(index, count)) {
            return;
        }
    }
}

// One large write of count blocks; false when the file ends with it.
bool CapacityRun::writeChunk(std::uint32_t index, std::int64_t count) {
    WrittenFile& file = written_[index];
    const std::uint8_t* data = contentFor(index, file.blocks, count);
    prepareNext(index, file.blocks + count);
    const int code = file.file->write(file.blocks * SectorSize, data,
                                      static_cast<std::size_t>(count * SectorSize));
    if (code != ResultCode::Success) {
        // A full volume is the normal end: the blocks that still fit are written one by one,
        // so that the file ends at the last block the volume took.
        return writeSectorBySector(index, count);
    }
    file.blocks += count;
    return !writeFailed(file.blocks, file.pacer->written(file.blocks * SectorSize));
}

// The content of count blocks from block on, in the current buffer: made beside the last write
// when it was foreseen, else made now.
std::uint8_t* CapacityRun::contentFor(std::uint32_t index, std::int64_t block, std::int64_t count) {
    background_.wait();
    if (ahead_.file == index && ahead_.first == block && ahead_.count == count) {
        current_ = 1 - current_;
    } else {
        fillManySectors(buffers_[current_].data(), static_cast<std::size_t>(count), settings_.runId,
                        {index, static_cast<std::uint64_t>(block)});
    }
    ahead_.first = -1;
    return buffers_[current_].data();
}

// Starts making the content of the file's next chunk in the other buffer.
void CapacityRun::prepareNext(std::uint32_t index, std::int64_t block) {
    const std::int64_t count = std::min(settings_.chunkBlocks, settings_.maxBlocksPerFile - block);
    if (count <= 0) {
        return;
    }
    ahead_ = {index, block, count, false};
    std::uint8_t* out = buffers_[1 - current_].data();
    const std::uint64_t runId = settings_.runId;
    background_.start([out, count, runId, index, block] {
        fillManySectors(out, static_cast<std::size_t>(count), runId,
                        {index, static_cast<std::uint64_t>(block)});
    });
}

bool CapacityRun::writeSectorBySector(std::uint32_t index, std::int64_t count) {
    WrittenFile& file = written_[index];
    const std::uint8_t* data = buffers_[current_].data();
    for (std::int64_t i = 0; i < count; ++i, data += SectorSize) {
        const int code = file.file->write(file.blocks * SectorSize, data, SectorBytes);
        if (code == ResultCode::DiskFull || code == ResultCode::ShortWrite) {
            full_ = true;
            return false;
        }
        if (code != ResultCode::Success) {
            reportIoError(file.blocks, code, nullptr);
            ++errorCount_;
            if (driveWatch_.goneAfterFailure(letter_)) {
                ended_ = true;
                return false;
            }
        }
        ++file.blocks;
    }
    return !writeFailed(file.blocks, file.pacer->written(file.blocks * SectorSize));
}

// A writeback that fails while the drive is still there is left to the read-back, which names
// the blocks it lost; one that fails because the drive went ends the run.
bool CapacityRun::writeFailed(std::int64_t block, int code, const std::string* path) {
    if (code == ResultCode::Success || !driveWatch_.goneAfterFailure(letter_)) {
        return false;
    }
    reportIoError(block, code, path);
    ++errorCount_;
    ended_ = true;
    return true;
}

void CapacityRun::readAll() {
    background_.wait();
    ahead_.first = -1;
    if (!flushAll()) {
        return;
    }
    for (std::uint32_t index = 0; index < written_.size(); ++index) {
        if (!readFile(index)) {
            faults_.finish();
            return;
        }
    }
    faults_.finish();
    capacity_.readBackDone = true;
}

// Puts every file on the medium, hearing Abort in between, and only then drops the caches: a
// file dropped before the later files were written could still be read from memory.
bool CapacityRun::flushAll() {
    for (WrittenFile& file : written_) {
        const std::int64_t end = file.blocks * SectorSize;
        for (bool more = true; more;) {
            if (!pause(RunPhase::Flushing, file.blocks)) {
                ended_ = true;
                return false;
            }
            more = file.pacer->flushStep(end);
        }
    }
    for (std::uint32_t index = 0; index < written_.size(); ++index) {
        WrittenFile& file = written_[index];
        figures_.fileNumber = static_cast<int>(index) + 1;
        reportProgress(RunPhase::Flushing, file.blocks);
        int code = file.file->dropCache();
        if (code == ResultCode::Success) {
            code = file.pacer->firstFailure();
        }
        if (code != ResultCode::Success) {
            // Writes the medium refused may stay in the cache: the failure counts as an error
            // so that the summary cannot read "0 errors" whatever the reads find.
            reportIoError(file.blocks, code, &file.path);
            ++errorCount_;
            if (driveWatch_.goneAfterFailure(letter_)) {
                ended_ = true;
                return false;
            }
        }
    }
    return true;
}

bool CapacityRun::readFile(std::uint32_t index) {
    WrittenFile& file = written_[index];
    figures_.fileNumber = static_cast<int>(index) + 1;
    for (std::int64_t first = 0; first < file.blocks; first += settings_.chunkBlocks) {
        if (!pause(RunPhase::Verifying, first)) {
            settleCheck();
            ended_ = true;
            return false;
        }
        const std::int64_t count = std::min(settings_.chunkBlocks, file.blocks - first);
        const int code = file.file->read(first * SectorSize, buffers_[current_].data(),
                                         static_cast<std::size_t>(count * SectorSize));
        // The chunk before is judged first, so that the log keeps the order of the blocks.
        settleCheck();
        if (code == ResultCode::Success) {
            checkInBackground(index, first, count);
        } else if (driveWatch_.goneAfterFailure(letter_)) {
            reportIoError(first, code, &file.path);
            ++errorCount_;
            ended_ = true;
            return false;
        } else if (!rereadChunk(index, first, count)) {
            return false;
        }
    }
    settleCheck();
    // A range never goes on into the next file: its line goes out while this file is current.
    faults_.finish();
    return true;
}

// Starts the fast check of the chunk just read, and reads the next into the other buffer.
void CapacityRun::checkInBackground(std::uint32_t index, std::int64_t first, std::int64_t count) {
    checked_ = {index, first, count, false};
    const std::uint8_t* data = buffers_[current_].data();
    const std::uint64_t runId = settings_.runId;
    bool* intact = &checked_.intact;
    background_.start([data, count, runId, index, first, intact] {
        *intact = manySectorsIntact(data, static_cast<std::size_t>(count), runId,
                                    {index, static_cast<std::uint64_t>(first)});
    });
    current_ = 1 - current_;
}

// Waits for the check of the chunk read last and takes its answer, classifying its sectors one
// by one when it was not intact.
void CapacityRun::settleCheck() {
    if (checked_.first < 0) {
        return;
    }
    background_.wait();
    const Chunk chunk = checked_;
    checked_.first = -1;
    if (chunk.intact) {
        capacity_.goodBytes += chunk.count * SectorSize;
    } else {
        classifyEach(chunk.file, buffers_[1 - current_].data(), chunk.first, chunk.count);
    }
    figures_.bytesVerified += chunk.count * SectorSize;
}

// A chunk that failed is read again a 4 KiB sector at a time, so that a bad sector costs only
// its own blocks.
bool CapacityRun::rereadChunk(std::uint32_t index, std::int64_t first, std::int64_t count) {
    WrittenFile& file = written_[index];
    BadSectorReader::Listener listener;
    listener.pause = [this](std::int64_t block) {
        if (pause(RunPhase::Verifying, block)) {
            return true;
        }
        ended_ = true;
        return false;
    };
    listener.read = [this, index](std::int64_t block, const std::uint8_t* data) {
        classify(index, data, block, 1);
        figures_.bytesVerified += SectorSize;
    };
    listener.failed = [this, index, &file](std::int64_t block, int code) {
        if (driveWatch_.goneAfterFailure(letter_)) {
            reportIoError(block, code, &file.path);
            ++errorCount_;
            ended_ = true;
            return false;
        }
        sectorFault(index, block, SectorFault::Unreadable, {}, code);
        figures_.bytesVerified += SectorSize;
        return true;
    };
    return BadSectorReader(*file.file).reread(first, count, listener);
}

void CapacityRun::classify(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                           std::int64_t count) {
    const SectorPlace start{index, static_cast<std::uint64_t>(first)};
    if (manySectorsIntact(data, static_cast<std::size_t>(count), settings_.runId, start)) {
        capacity_.goodBytes += count * SectorSize;
        return;
    }
    classifyEach(index, data, first, count);
}

void CapacityRun::classifyEach(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                               std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const SectorPlace place{index, static_cast<std::uint64_t>(first + i)};
        const SectorCheck check = checkSector(data + i * SectorSize, settings_.runId, place);
        switch (check.state) {
        case SectorState::Good:
            capacity_.goodBytes += SectorSize;
            break;
        case SectorState::Changed:
            sectorFault(index, first + i, SectorFault::Changed);
            break;
        case SectorState::Overwritten:
            capacity_.overwrittenFound = true;
            sectorFault(index, first + i, SectorFault::Overwritten, check.holds);
            break;
        case SectorState::Corrupted:
            sectorFault(index, first + i, SectorFault::Corrupted);
            break;
        }
    }
}

void CapacityRun::sectorFault(std::uint32_t index, std::int64_t sector, SectorFault fault,
                              SectorPlace holds, int code) {
    capacity_.lostBytes += SectorSize;
    ++errorCount_;
    faults_.add(index, sector, fault, holds, code);
}

void CapacityRun::reportRange(const FaultRange& range) {
    if (range.fault == SectorFault::Unreadable) {
        ++figures_.ioErrorLines;
    }
    BlockFailure failure = oneBlockFailed(static_cast<int>(range.file) + 1, range.first,
                                          range.fault == SectorFault::Unreadable ? range.code : 0);
    failure.blocks = range.count;
    failure.fault = sectorFaultName(range.fault);
    if (range.fault == SectorFault::Overwritten) {
        failure.holdsFileNumber = static_cast<int>(range.holds.file) + 1;
        failure.holdsBlock = static_cast<std::int64_t>(range.holds.sector);
    }
    progress_.blocksFailed(failure);
    window_.addErrorLine(faultRangeLine(range, paths_));
}

// Blocks of the file being written are named as in the plain run; later ones with their file.
void CapacityRun::reportIoError(std::int64_t block, int code, const std::string* path) {
    ++figures_.ioErrorLines;
    progress_.blocksFailed(oneBlockFailed(figures_.fileNumber, block, code));
    std::string line = "IO Error at Block " + std::to_string(block);
    if (path != nullptr) {
        line += " of \"" + *path + "\"";
    }
    window_.addErrorLine(line + ": " + std::to_string(code));
}

bool CapacityRun::pause(RunPhase phase, std::int64_t block) {
    reportProgress(phase, block);
    window_.processEvents();
    return !window_.stopFlag();
}

void CapacityRun::reportProgress(RunPhase phase, std::int64_t block) {
    figures_.phase = phase;
    figures_.block = block;
    figures_.bytesTested = totalBytes_;
    if (phase == RunPhase::Writing && !written_.empty()) {
        figures_.bytesTested += written_.back().blocks * SectorSize;
    }
    figures_.errorCount = errorCount_;
    figures_.driveGone = driveWatch_.gone();
    progress_.progressed(figures_);
}

void CapacityRun::writeSummary() {
    window_.addLogLine(" ");
    window_.addLogLine("Finished Testing");
    window_.addLogLine(std::to_string(errorCount_) + " errors");
    window_.addLogLine(IntToStrWithCommas(totalBytes_) + " bytes tested");
    if (!capacity_.readBackDone) {
        return;
    }
    window_.addLogLine(IntToStrWithCommas(capacity_.goodBytes) + " bytes hold their data");
    window_.addLogLine(IntToStrWithCommas(capacity_.lostBytes) + " bytes lost");
    if (capacity_.overwrittenFound && capacity_.usedBefore >= 0) {
        window_.addLogLine("Real capacity as measured: " +
                           IntToStrWithCommas(capacity_.goodBytes + capacity_.usedBefore) +
                           " bytes");
    }
}

// Every file is closed even when one close fails; the first failure is the one reported.
void CapacityRun::closeAll() {
    std::exception_ptr failure;
    for (WrittenFile& file : written_) {
        try {
            file.file->close();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    window_.refreshFileList();
    if (failure) {
        std::rethrow_exception(failure);
    }
}
