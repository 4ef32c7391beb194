#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

enum class RunPhase {
    Writing,   // the block cycle of a file
    Flushing,  // putting a file's writes on the medium before it is read back
    Verifying, // reading a file back from the medium
    Ended,     // the run has written its closing lines
};

// The steps of a quick check.
enum class QuickPhase { Writing, Pushing, Reading, Narrowing };

// Where a run stands, in numbers. Bytes count whole 512-byte blocks.
struct RunFigures {
    RunPhase phase = RunPhase::Writing;
    int fileNumber = 0;              // 1 for the run's first test file, 0 before it
    std::int64_t block = 0;          // the block the phase has reached in the current file
    std::int64_t bytesTested = 0;    // completed cycles over all files of the run
    std::int64_t bytesVerified = 0;  // bytes read back from the medium and compared
    std::int64_t bytesExpected = -1; // what the run could write when it started; -1 unknown
    std::int64_t errorCount = 0;     // compare mismatches (and failed flushes), as the summary
    std::int64_t ioErrorLines = 0;   // "IO Error at Block" lines
    bool driveGone = false;          // the drive went away during the run
    // The free space has run out: what was written is all the run will test, short of
    // bytesExpected by what the file system took for itself meanwhile.
    bool spaceRunOut = false;
    // The quick check's step and the share of it done, from 0 to 1; other runs leave them.
    QuickPhase quickPhase = QuickPhase::Writing;
    double quickDone = 0;
};

// What the run tests in all, as far as it is known: what it wrote once the free space has run
// out, the free space it started with before; -1 unknown.
inline std::int64_t bytesToTest(const RunFigures& figures) {
    return figures.spaceRunOut ? figures.bytesTested : figures.bytesExpected;
}

// Neighbouring blocks of one test file that failed alike, as one log line names them.
struct BlockFailure {
    int fileNumber = 0; // the test file: 1 for the run's first
    std::int64_t block = 0;
    std::int64_t blocks = 1;
    int code = 0; // the I/O result; 0 when the blocks did not hold what was written
    // The capacity test's finding ("changed", "overwritten", "corrupted", "unreadable"); empty
    // in the plain run.
    std::string_view fault;
    // Overwritten blocks: the file and first block whose data they hold.
    int holdsFileNumber = 0;
    std::int64_t holdsBlock = 0;
};

// One block of the file that failed: code is the I/O result, 0 for a mismatch.
inline BlockFailure oneBlockFailed(int fileNumber, std::int64_t block, int code) {
    BlockFailure failure;
    failure.fileNumber = fileNumber;
    failure.block = block;
    failure.code = code;
    return failure;
}

// The clock a run measures the drive's time with.
using RunClock = std::function<std::chrono::steady_clock::time_point()>;

// Bytes of a test file that reached the medium, or were read back past the system's cache, and
// the drive's time for them: a write from the end of the step before it until its writeback
// completed, a read as its call. Offsets and sizes in bytes within the file.
struct MeasuredStep {
    RunPhase phase = RunPhase::Writing; // Writing or Verifying
    int fileNumber = 0;                 // 1 for the run's first test file
    std::int64_t offset = 0;
    std::int64_t bytes = 0;
    double seconds = 0;
};

// Receives a run's figures beside what its window is told, on the run's thread: at every pause
// for events, on every change of phase and once the run has ended. Each call must be cheap.
class RunProgress {
public:
    virtual ~RunProgress() = default;
    virtual void progressed(const RunFigures& figures) = 0;
    // A test file was created; path as the log shows it.
    virtual void fileStarted(std::string_view path) { (void)path; }
    // The current file's cycle ended with bytes tested; its verification may follow.
    virtual void fileEnded(std::int64_t bytes) { (void)bytes; }
    // Blocks failed, one log line's worth.
    virtual void blocksFailed(const BlockFailure& failure) { (void)failure; }
    // Bytes reached the medium or came back from it, as the run measured them.
    virtual void measured(const MeasuredStep& step) { (void)step; }
    // A remark for the user beside the log, such as how the quick check placed its samples.
    virtual void noted(std::string_view text) { (void)text; }
};

// progress, or where it is nullptr one that takes everything and keeps nothing.
RunProgress& progressOrNone(RunProgress* progress);
