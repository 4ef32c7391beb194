#include "RunFrame.h"

#include "IoException.h"
#include "ResultCodes.h"
#include "TestFileName.h"
#include "util/IntToStrWithCommas.h"

#include <algorithm>
#include <utility>

namespace {

// A new file is started only while the drive has more than this many bytes free.
constexpr std::int64_t FreeSpaceFloor = 1024;
// Names taken by files of earlier runs are skipped up to this many times before giving up.
constexpr int MaxNameClashes = 9999;

} // namespace

RunFrame::RunFrame(RunWindow& window, FileService& files, TimeTextSource timeText,
                   RunProgress* progress, RunClock clock, std::int64_t maxBlocksPerFile)
    : window_(window), files_(files), timeText_(std::move(timeText)),
      progress_(progressOrNone(progress)), driveWatch_(files), maxBlocksPerFile_(maxBlocksPerFile),
      clock_(std::move(clock)) {}

void runOnChosenDrive(RunWindow& window, FileService& files,
                      const std::function<void(char letter)>& body) {
    const char letter = window.drive();
    // Asked before the log is cleared: a refused run leaves the window as it was.
    DriveClaim claim;
    if (letter != '\0') {
        claim = files.claimDrive(letter);
        if (!claim.hold) {
            throw DriveInUse(letter, claim.holder);
        }
    }
    window.clearLog();
    if (letter == '\0') {
        window.addLogLine("Select a drive first");
        return;
    }
    window.setAbortEnabled(true);
    window.setStopFlag(false);
    try {
        body(letter);
    } catch (...) {
        window.setAbortEnabled(false);
        throw;
    }
    window.setAbortEnabled(false);
}

void RunFrame::run(const std::function<void()>& fill, const std::function<void()>& more) {
    bool ran = false;
    runOnChosenDrive(window_, files_, [this, &fill, &ran](char letter) {
        letter_ = letter;
        fill();
        ran = true;
    });
    if (!ran) {
        return;
    }
    closingLines();
    more();
    reportProgress(RunPhase::Ended, figures_.block, 0);
}

void RunFrame::closingLines() {
    window_.addLogLine(" ");
    window_.addLogLine("Finished Testing");
    window_.addLogLine(std::to_string(errorCount_) + " errors");
    window_.addLogLine(IntToStrWithCommas(totalBytes_) + " bytes tested");
}

void RunFrame::fillDrive(
    const std::function<void(std::unique_ptr<TestFile> file, const std::string& path)>& testFile) {
    // Where the file system keeps space for a privileged user that the run is, a file fills that
    // too, so the figures say how far the run has come of all it can write. A new file is started
    // only while the user has free space: on a fake whose file system the run wrecks, that space
    // can seem to last for file after file.
    figures_.bytesExpected = writableBytes();
    for (std::int64_t free = files_.DiskFree(driveNumber(letter_)); free > FreeSpaceFloor;
         free = files_.DiskFree(driveNumber(letter_))) {
        std::string path;
        std::unique_ptr<TestFile> file = createTestFile(path);
        if (!file) {
            break;
        }
        fileEnd_ = FileEnd::Open;
        landedMark_ = clock_();
        testFile(std::move(file), path);
        if (fileEnd_ != FileEnd::BlockLimit) {
            break;
        }
    }
}

std::unique_ptr<TestFile> RunFrame::createTestFile(std::string& path) {
    const std::string root = files_.rootPath(letter_);
    const std::string timeText = timeText_();
    // The locale's text may hold any character; a separator would put the file in another folder.
    if (timeText.find_first_of("/\\") != std::string::npos) {
        throw IoException(ResultCode::InvalidFilename);
    }
    CreateResult created;
    int clash = 0;
    const int code = createUnderFreeName(clash, MaxNameClashes, [&](int n) {
        path = root + testFileLeafName(timeText, n);
        created = files_.create(letter_, path);
        return created.code;
    });
    if (code == ResultCode::Success) {
        ++figures_.fileNumber;
        progress_.fileStarted(path);
        window_.addLogLine("Testing \"" + path + "\"");
        return std::move(created.file);
    }
    // A drive that went away after an earlier file ends the run like a full one; a drive that
    // could not take the first file is the user's to hear of.
    if (code != ResultCode::FileExists && figures_.fileNumber > 0 && goneAfterFailure()) {
        return nullptr;
    }
    throw IoException(code);
}

bool RunFrame::pause(RunPhase phase, std::int64_t block, std::int64_t fileBytes) {
    reportProgress(phase, block, fileBytes);
    window_.processEvents();
    return !stopAsked();
}

bool RunFrame::stopAsked() {
    if (!window_.stopFlag()) {
        return false;
    }
    endFile(FileEnd::Stopped);
    return true;
}

void RunFrame::endFile(FileEnd why) {
    if (fileEnd_ == FileEnd::Open || why == FileEnd::Stopped || why == FileEnd::DriveGone) {
        if (fileEnd_ != FileEnd::DriveGone) {
            fileEnd_ = why;
        }
    }
    figures_.spaceRunOut = figures_.spaceRunOut || fileEnd_ == FileEnd::VolumeFull;
}

bool RunFrame::goneAfterFailure() {
    if (!driveWatch_.goneAfterFailure(letter_)) {
        return false;
    }
    endFile(FileEnd::DriveGone);
    return true;
}

bool RunFrame::goneWithFailure(std::int64_t block, int code, const std::string* path) {
    if (!goneAfterFailure()) {
        return false;
    }
    reportIoError(block, code, path);
    ++errorCount_;
    return true;
}

bool RunFrame::atBlockLimit(std::int64_t blocks) {
    if (blocks < maxBlocksPerFile_) {
        return false;
    }
    endFile(FileEnd::BlockLimit);
    return true;
}

void RunFrame::reportIoError(std::int64_t block, int code, const std::string* path) {
    ++figures_.ioErrorLines;
    progress_.blocksFailed(oneBlockFailed(figures_.fileNumber, block, code));
    std::string line = "IO Error at Block " + std::to_string(block);
    if (path != nullptr) {
        line += " of \"" + *path + "\"";
    }
    window_.addErrorLine(line + ": " + std::to_string(code));
}

void RunFrame::reportMismatch(std::int64_t block) {
    window_.addErrorLine("Error in block " + std::to_string(block));
    ++errorCount_;
    progress_.blocksFailed(oneBlockFailed(figures_.fileNumber, block, 0));
}

void RunFrame::reportFailure(const BlockFailure& failure) {
    if (failure.code != 0) {
        ++figures_.ioErrorLines;
    }
    progress_.blocksFailed(failure);
}

// Starting a writeback waits while a slow drive's queue is full, a tenth of a second or more.
int RunFrame::paceWriteback(WritebackPacer& pacer, std::int64_t end) {
    if (!pacer.due(end)) {
        return ResultCode::Success;
    }
    const int code = besideEvents([&pacer, end] { return pacer.written(end); });
    reportLanded(pacer);
    return code;
}

bool RunFrame::flush(WritebackPacer& pacer, std::int64_t end, std::int64_t block,
                     std::int64_t fileBytes) {
    for (bool more = true; more;) {
        if (!pause(RunPhase::Flushing, block, fileBytes)) {
            return false;
        }
        more = besideEvents([&pacer, end] { return pacer.flushStep(end) ? 1 : 0; }) != 0;
        reportLanded(pacer);
    }
    return true;
}

// The system's last flush of a file cannot be cut short and takes a slow drive's time for the
// file's metadata, so it runs beside the window's event handling.
int RunFrame::dropFromCache(TestFile& file, const WritebackPacer& pacer) {
    const int dropped = besideEvents([&file] { return file.dropCache(); });
    return pacer.firstFailure() != ResultCode::Success ? pacer.firstFailure() : dropped;
}

bool RunFrame::dropToMedium(TestFile& file, const WritebackPacer& pacer, std::int64_t block,
                            const std::string* path) {
    const int code = dropFromCache(file, pacer);
    return code == ResultCode::Success || flushFailed(block, code, path);
}

// The drive is timed from the end of the last range that landed, so that ranges waited for in
// one go share the time of the wait, and the cycle's own time between waits, while the drive
// still works on what it was sent, counts as the drive's.
void RunFrame::reportLanded(WritebackPacer& pacer) {
    for (const WritebackPacer::Landed& landed : pacer.takeLanded()) {
        const double seconds =
            std::max(0.0, std::chrono::duration<double>(landed.at - landedMark_).count());
        landedMark_ = std::max(landedMark_, landed.at);
        progress_.measured(
            {RunPhase::Writing, figures_.fileNumber, landed.offset, landed.bytes, seconds});
    }
}

// A read is timed from the end of the read before it: the system reads ahead of the calls, so a
// call may find its bytes already read and the next wait for more than its own, and the drive
// works on while what came back is compared.
bool RunFrame::readBack(TestFile& file, std::int64_t blocks, ReadPacer& reads,
                        const ReadBackSteps& steps) {
    auto lastRead = clock_();
    for (std::int64_t first = 0, count = 0; first < blocks; first += count) {
        if (!steps.pause(first)) {
            return false;
        }
        count = reads.next(first, blocks - first);
        std::uint8_t* into = steps.buffer();
        const auto start = clock_();
        // A slow drive may hold one read for a good part of a second.
        const int code = besideEvents([&] {
            return file.read(first * BlockBytes, into,
                             static_cast<std::size_t>(count * BlockBytes));
        });
        const auto end = clock_();
        reads.done(count, end - start);
        if (code == ResultCode::Success) {
            progress_.measured({RunPhase::Verifying, figures_.fileNumber, first * BlockBytes,
                                count * BlockBytes,
                                std::chrono::duration<double>(end - lastRead).count()});
        }
        lastRead = end;
        if (!steps.read(first, count, code)) {
            return false;
        }
    }
    return true;
}

int RunFrame::besideEvents(const std::function<int()>& call) {
    if (!window_.eventsWhileWaiting()) {
        return call();
    }
    return beside_.run(call, [this] { window_.processEvents(); });
}

bool RunFrame::flushFailed(std::int64_t block, int code, const std::string* path) {
    reportIoError(block, code, path);
    ++errorCount_;
    return !goneAfterFailure();
}

void RunFrame::fileTested(std::int64_t bytes) {
    window_.addLogLine(IntToStrWithCommas(bytes) + " bytes tested");
    totalBytes_ += bytes;
}

void RunFrame::reportProgress(RunPhase phase, std::int64_t block, std::int64_t fileBytes) {
    figures_.phase = phase;
    figures_.block = block;
    figures_.bytesTested = totalBytes_ + fileBytes;
    figures_.errorCount = errorCount_;
    figures_.driveGone = driveWatch_.gone();
    progress_.progressed(figures_);
}
