#include "CapacityRun.h"

#include "BadSectorReader.h"
#include "ResultCodes.h"
#include "util/IntToStrWithCommas.h"

#include <algorithm>
#include <exception>

CapacityRun::CapacityRun(const RunSeat& seat, const CapacitySettings& settings)
    : frame_(seat.window, seat.files, seat.timeText, seat.progress, seat.clock,
             settings.maxBlocksPerFile),
      files_(seat.files), settings_(settings),
      faults_([this](const FaultRange& range) { reportRange(range); }) {
    for (std::vector<std::uint8_t>& buffer : buffers_) {
        buffer.resize(static_cast<std::size_t>(
            std::max(settings.chunkBlocks, ReadPacer::MaxBlocks) * BlockBytes));
    }
}

RunResult CapacityRun::result() const {
    RunResult result;
    result.kind = RunKind::Capacity;
    result.figures = frame_.figures();
    result.capacity = capacity_;
    return result;
}

void CapacityRun::execute() {
    frame_.run([this] { fill(); }, [this] { capacityLines(); });
}

void CapacityRun::fill() {
    const int driveNum = driveNumber(frame_.letter());
    const std::int64_t size = files_.DiskSize(driveNum);
    const std::int64_t writable = files_.writableBytes(driveNum);
    if (size >= 0 && writable >= 0) {
        capacity_.usedBefore = size - writable;
    }
    frame_.fillDrive([this](std::unique_ptr<TestFile> file, const std::string& path) {
        writeFile(std::move(file), path);
    });
    if (!frame_.runEnded() && !written_.empty()) {
        readAll();
    }
    closeAll();
}

void CapacityRun::writeFile(std::unique_ptr<TestFile> testFile, const std::string& path) {
    WrittenFile& file = written_.emplace_back();
    file.path = path;
    file.file = std::move(testFile);
    file.pacer = std::make_unique<WritebackPacer>(frame_.pacerFor(*file.file));
    paths_.push_back(path);
    const auto index = static_cast<std::uint32_t>(written_.size() - 1);
    while (!frame_.fileEnded()) {
        if (frame_.atBlockLimit(file.blocks)) {
            break;
        }
        if (!frame_.pause(RunPhase::Writing, file.blocks, file.blocks * BlockBytes)) {
            break;
        }
        const std::int64_t count = std::min(settings_.chunkBlocks, frame_.blocksLeft(file.blocks));
        if (!writeChunk(index, count)) {
            break;
        }
    }
    const std::int64_t bytes = file.blocks * BlockBytes;
    // The file's last writes go to the medium before the next file starts, so that the drive's
    // time for them is this file's; the caches are dropped only once all files are written.
    if (!frame_.runEnded()) {
        frame_.flush(*file.pacer, bytes, file.blocks, bytes);
    }
    frame_.progress().fileEnded(bytes);
    frame_.fileTested(bytes);
}

// One large write of count blocks; false when the file ends with it.
bool CapacityRun::writeChunk(std::uint32_t index, std::int64_t count) {
    WrittenFile& file = written_[index];
    const std::uint8_t* data = contentFor(index, file.blocks, count);
    prepareNext(index, file.blocks + count);
    const int code = file.file->write(file.blocks * BlockBytes, data,
                                      static_cast<std::size_t>(count * BlockBytes));
    if (code != ResultCode::Success) {
        // A full volume is the normal end: the blocks that still fit are written one by one,
        // so that the file ends at the last block the volume took.
        return writeSectorBySector(index, count);
    }
    file.blocks += count;
    return !writeFailed(file.blocks, frame_.paceWriteback(*file.pacer, file.blocks * BlockBytes));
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
    const std::int64_t count = std::min(settings_.chunkBlocks, frame_.blocksLeft(block));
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

// Near the end of a volume's space each small write can wait for the file system, so events are
// handled before each.
bool CapacityRun::writeSectorBySector(std::uint32_t index, std::int64_t count) {
    WrittenFile& file = written_[index];
    const std::uint8_t* data = buffers_[current_].data();
    for (std::int64_t i = 0; i < count; ++i, data += BlockBytes) {
        if (i > 0 && !frame_.pause(RunPhase::Writing, file.blocks, file.blocks * BlockBytes)) {
            return false;
        }
        const int code = file.file->write(file.blocks * BlockBytes, data, BlockBytes);
        if (code == ResultCode::DiskFull || code == ResultCode::ShortWrite) {
            frame_.endFile(FileEnd::VolumeFull);
            return false;
        }
        if (code != ResultCode::Success) {
            frame_.reportIoError(file.blocks, code);
            frame_.countErrors(1);
            if (frame_.goneAfterFailure()) {
                return false;
            }
        }
        ++file.blocks;
    }
    return !writeFailed(file.blocks, frame_.paceWriteback(*file.pacer, file.blocks * BlockBytes));
}

// A writeback that fails while the drive is still there is left to the read-back, which names
// the blocks it lost; one that fails because the drive went ends the run.
bool CapacityRun::writeFailed(std::int64_t block, int code) {
    return code != ResultCode::Success && frame_.goneWithFailure(block, code);
}

void CapacityRun::readAll() {
    background_.wait();
    ahead_.first = -1;
    if (!flushAll()) {
        return;
    }
    for (std::uint32_t index = 0; index < written_.size(); ++index) {
        if (!readFile(index)) {
            return;
        }
    }
    capacity_.readBackDone = true;
}

// Puts every file on the medium, hearing Abort in between, and only then drops the caches: a
// file dropped before the later files were written could still be read from memory.
bool CapacityRun::flushAll() {
    for (WrittenFile& file : written_) {
        if (!frame_.flush(*file.pacer, file.blocks * BlockBytes, file.blocks, 0)) {
            return false;
        }
    }
    for (std::uint32_t index = 0; index < written_.size(); ++index) {
        WrittenFile& file = written_[index];
        frame_.figures().fileNumber = static_cast<int>(index) + 1;
        frame_.reportProgress(RunPhase::Flushing, file.blocks, 0);
        if (!frame_.dropToMedium(*file.file, *file.pacer, file.blocks, &file.path)) {
            return false;
        }
    }
    return true;
}

bool CapacityRun::readFile(std::uint32_t index) {
    WrittenFile& file = written_[index];
    frame_.figures().fileNumber = static_cast<int>(index) + 1;
    ReadBackSteps steps;
    steps.pause = [this](std::int64_t block) {
        return frame_.pause(RunPhase::Verifying, block, 0);
    };
    steps.buffer = [this] { return buffers_[current_].data(); };
    steps.read = [this, index, &file](std::int64_t first, std::int64_t count, int code) {
        // The chunk before is judged first, so that the log keeps the order of the blocks.
        settleCheck();
        if (code == ResultCode::Success) {
            checkInBackground(index, first, count);
            return true;
        }
        return !frame_.goneWithFailure(first, code, &file.path) && rereadChunk(index, first, count);
    };
    const bool whole = frame_.readBack(*file.file, file.blocks, reads_, steps);
    settleCheck();
    // A range never goes on into the next file: its line goes out while this file is current.
    faults_.finish();
    return whole;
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
        capacity_.goodBytes += chunk.count * BlockBytes;
    } else {
        classifyEach(chunk.file, buffers_[1 - current_].data(), chunk.first, chunk.count);
    }
    frame_.figures().bytesVerified += chunk.count * BlockBytes;
}

// A chunk that failed is read again a 4 KiB sector at a time, so that a bad sector costs only
// its own blocks.
bool CapacityRun::rereadChunk(std::uint32_t index, std::int64_t first, std::int64_t count) {
    WrittenFile& file = written_[index];
    BadSectorReader::Listener listener;
    listener.pause = [this](std::int64_t block) {
        return frame_.pause(RunPhase::Verifying, block, 0);
    };
    listener.read = [this, index](std::int64_t block, const std::uint8_t* data) {
        classify(index, data, block, 1);
        frame_.figures().bytesVerified += BlockBytes;
    };
    listener.failed = [this, index, &file](std::int64_t block, int code) {
        if (frame_.goneWithFailure(block, code, &file.path)) {
            return false;
        }
        sectorFault(index, block, SectorFault::Unreadable, {}, code);
        frame_.figures().bytesVerified += BlockBytes;
        return true;
    };
    return BadSectorReader(*file.file).reread(first, count, listener);
}

void CapacityRun::classify(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                           std::int64_t count) {
    const SectorPlace start{index, static_cast<std::uint64_t>(first)};
    if (manySectorsIntact(data, static_cast<std::size_t>(count), settings_.runId, start)) {
        capacity_.goodBytes += count * BlockBytes;
        return;
    }
    classifyEach(index, data, first, count);
}

void CapacityRun::classifyEach(std::uint32_t index, const std::uint8_t* data, std::int64_t first,
                               std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const SectorPlace place{index, static_cast<std::uint64_t>(first + i)};
        const SectorCheck check = checkSector(data + i * BlockBytes, settings_.runId, place);
        switch (check.state) {
        case SectorState::Good:
            capacity_.goodBytes += BlockBytes;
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
    capacity_.lostBytes += BlockBytes;
    frame_.countErrors(1);
    faults_.add(index, sector, fault, holds, code);
}

void CapacityRun::reportRange(const FaultRange& range) {
    BlockFailure failure = oneBlockFailed(static_cast<int>(range.file) + 1, range.first,
                                          range.fault == SectorFault::Unreadable ? range.code : 0);
    failure.blocks = range.count;
    failure.fault = sectorFaultName(range.fault);
    if (range.fault == SectorFault::Overwritten) {
        failure.holdsFileNumber = static_cast<int>(range.holds.file) + 1;
        failure.holdsBlock = static_cast<std::int64_t>(range.holds.sector);
    }
    frame_.reportFailure(failure);
    frame_.window().addErrorLine(faultRangeLine(range, paths_));
}

void CapacityRun::capacityLines() {
    if (!capacity_.readBackDone) {
        return;
    }
    RunWindow& window = frame_.window();
    window.addLogLine(IntToStrWithCommas(capacity_.goodBytes) + " bytes hold their data");
    window.addLogLine(IntToStrWithCommas(capacity_.lostBytes) + " bytes lost");
    if (capacity_.overwrittenFound && capacity_.usedBefore >= 0) {
        window.addLogLine("Real capacity as measured: " +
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
    frame_.window().refreshFileList();
    if (failure) {
        std::rethrow_exception(failure);
    }
}
