#pragma once

#include "CallBeside.h"
#include "DriveWatch.h"
#include "FileService.h"
#include "ReadPacer.h"
#include "RunProgress.h"
#include "RunSettings.h"
#include "RunWindow.h"
#include "WritebackPacer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Why the writing of a test file ended.
enum class FileEnd {
    Open,       // it has not
    BlockLimit, // it holds the most blocks a file may hold: the next file follows
    VolumeFull,
    DriveGone,
    Stopped, // Abort, Quit or a signal
};

// Runs body on the window's drive, held for it alone: the log and the stop flag cleared, Abort
// enabled for its length (an exception included); only "Select a drive first" is logged when no
// drive is chosen. Throws DriveInUse, having done nothing, while another run holds the drive.
void runOnChosenDrive(RunWindow& window, FileService& files,
                      const std::function<void(char letter)>& body);

// How a read-back goes on from chunk to chunk: the run's pause before each (false ends it), where
// a chunk is read into, and what is done with it once read (code: the read's result; false ends
// the read-back).
struct ReadBackSteps {
    std::function<bool(std::int64_t block)> pause;
    std::function<std::uint8_t*()> buffer;
    std::function<bool(std::int64_t first, std::int64_t count, int code)> read;
};

// What every run that fills a drive with test files shares, whatever it writes into a block:
// the start and the closing lines, the test files and their names, pauses for events where a
// stop is heard, progress figures, I/O-error reports, putting a file on the medium before it is
// read back and reading it back, and a drive that goes away. It measures the drive: each range
// that reaches the medium and each read goes to the progress with the drive's time for it.
// Bytes and blocks count 512-byte blocks.
class RunFrame {
public:
    // progress may be nullptr.
    RunFrame(RunWindow& window, FileService& files, TimeTextSource timeText, RunProgress* progress,
             RunClock clock, std::int64_t maxBlocksPerFile);

    // Runs fill on the chosen drive (runOnChosenDrive), then writes the closing lines, after which
    // more adds its own.
    void run(const std::function<void()>& fill, const std::function<void()>& more);
    // Hands each new test file to testFile, which ends its writing, while the drive has more than
    // the floor free and the last file ended at its block limit.
    void fillDrive(const std::function<void(std::unique_ptr<TestFile> file,
                                            const std::string& path)>& testFile);

    // Reports where the run stands and lets the window handle events; false, and the file ended
    // as stopped, when Abort or Quit came. fileBytes: the current file's bytes not yet in the
    // total.
    bool pause(RunPhase phase, std::int64_t block, std::int64_t fileBytes);
    // Gives the progress where the run stands, as pause does.
    void reportProgress(RunPhase phase, std::int64_t block, std::int64_t fileBytes);
    // True, and the file ended as stopped, when Abort or Quit has come.
    bool stopAsked();
    // The first cause ends a file's writing; a stop or a gone drive outranks a full one.
    void endFile(FileEnd why);
    bool fileEnded() const { return fileEnd_ != FileEnd::Open; }
    // True when the run is not to go on reading or writing: stopped, or the drive gone.
    bool runEnded() const { return fileEnd_ == FileEnd::Stopped || fileEnd_ == FileEnd::DriveGone; }

    // After a failed operation: true, and the file ended, when the drive has gone.
    bool goneAfterFailure();
    // The same, and then the failure is logged and counted as an error: what the drive held
    // cannot pass for tested.
    bool goneWithFailure(std::int64_t block, int code, const std::string* path = nullptr);
    // The blocks a file that holds blocks may still take.
    std::int64_t blocksLeft(std::int64_t blocks) const { return maxBlocksPerFile_ - blocks; }
    // True, and the file ended, once it holds as many blocks as a file may hold.
    bool atBlockLimit(std::int64_t blocks);
    // "IO Error at Block n: c", or "IO Error at Block n of "path": c" for a file other than the
    // one being written.
    void reportIoError(std::int64_t block, int code, const std::string* path = nullptr);
    // "Error in block n", counted as an error.
    void reportMismatch(std::int64_t block);
    void countErrors(std::int64_t errors) { errorCount_ += errors; }
    void reportFailure(const BlockFailure& failure);

    // A pacer for the current file's writeback, on the run's clock.
    WritebackPacer pacerFor(TestFile& file) const { return WritebackPacer(file, clock_); }
    // Tells the pacer that the file holds data up to end once it is due, beside the window's
    // events; 0, or the code of a writeback that failed meanwhile.
    int paceWriteback(WritebackPacer& pacer, std::int64_t end);
    // Puts what the pacer holds back of a file up to end on the medium, a step at a time with
    // pauses between; false when stopped.
    bool flush(WritebackPacer& pacer, std::int64_t end, std::int64_t block, std::int64_t fileBytes);
    // Drops the flushed file from the cache; the code that tells why it may not be on the
    // medium: a writeback that failed on the way comes first, since a file system may turn
    // read-only over it and the drop then tells only that. The window handles its events
    // meanwhile.
    int dropFromCache(TestFile& file, const WritebackPacer& pacer);
    // The flushed file dropped from the cache, where a failure is logged and counted at block as
    // flushFailed does; true while the read-back is to follow.
    bool dropToMedium(TestFile& file, const WritebackPacer& pacer, std::int64_t block,
                      const std::string* path = nullptr);
    // Reads blocks [0, blocks) of the current file back past the cache in chunks that reads
    // sizes, each beside the window's events and measured; false when a step ended it.
    bool readBack(TestFile& file, std::int64_t blocks, ReadPacer& reads,
                  const ReadBackSteps& steps);
    // Runs a read or another call that waits for the drive while the window handles its events;
    // the call's result code. A stop asked meanwhile is heard at the next pause.
    int besideEvents(const std::function<int()>& call);
    // A failed flush is logged and counted as an error, so that the summary cannot read
    // "0 errors" whatever the reads find; true while the drive is still there to read back.
    bool flushFailed(std::int64_t block, int code, const std::string* path = nullptr);

    // The file's "n bytes tested" line, its bytes added to the total.
    void fileTested(std::int64_t bytes);

    // The bytes the run can write to the drive; -1 when the query fails.
    std::int64_t writableBytes() { return files_.writableBytes(driveNumber(letter_)); }
    char letter() const { return letter_; }
    RunFigures& figures() { return figures_; }
    const RunFigures& figures() const { return figures_; }
    RunProgress& progress() { return progress_; }
    RunWindow& window() { return window_; }

private:
    std::unique_ptr<TestFile> createTestFile(std::string& path);
    void closingLines();
    void reportLanded(WritebackPacer& pacer);

    RunWindow& window_;
    FileService& files_;
    TimeTextSource timeText_;
    RunProgress& progress_;
    RunFigures figures_;
    DriveWatch driveWatch_;
    std::int64_t maxBlocksPerFile_;
    char letter_ = '\0';
    std::int64_t errorCount_ = 0;
    std::int64_t totalBytes_ = 0;
    FileEnd fileEnd_ = FileEnd::Open;
    CallBeside beside_;
    RunClock clock_;
    // Where the drive's time for the next range that lands begins: the later of the file's
    // first write and the last range that landed.
    WritebackPacer::Clock::time_point landedMark_{};
};
