#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ExitCode {
constexpr int NoErrors = 0;
constexpr int ErrorsFound = 1;
constexpr int CouldNotTest = 2; // also a command line that cannot be used
} // namespace ExitCode

// What a run on one drive came to, as far as the verdict rests on it.
struct RunFacts {
    bool abandoned = false;            // creating or closing a test file failed
    bool logLost = false;              // a log line could not be written
    int stopSignal = 0;                // the signal that stopped the run, 0 if none
    bool stoppedInWindow = false;      // Abort or Quit stopped it, the window's Ctrl-C
    bool driveGone = false;            // the drive went away during the run
    std::int64_t bytesFree = -1;       // free bytes when the run started; -1 when unknown
    std::int64_t earlierTestFiles = 0; // test files of earlier runs on the drive at the start
    std::int64_t bytesTested = 0;      // as the summary says
    std::int64_t bytesVerified = 0;
    std::int64_t errors = 0;       // the summary's error count
    std::int64_t errorLines = 0;   // the log's error lines of both kinds
    std::int64_t ioErrorLines = 0; // of them, "IO Error at Block" lines
    double seconds = 0;
    double writeSeconds = 0; // flushes included
    double readSeconds = 0;
};

enum class VerdictKind { Pass, Fail, Stopped, NotTested };

struct Verdict {
    VerdictKind kind = VerdictKind::NotTested;
    int exitCode = ExitCode::CouldNotTest;
    std::string basis; // what the verdict rests on, for the user
};

// The verdict and exit code of a run. Exit codes, first match: 2 when the run was abandoned or
// its log lost; 128 + the signal when a signal stopped it, whatever it found; 2 when the drive
// went away; 1 when it found errors or I/O errors; 2 when it tested nothing; otherwise 0.
Verdict verdictFor(const RunFacts& facts);

// "PASS", "FAIL", "STOPPED" or "NOT TESTED".
std::string_view verdictWord(VerdictKind kind);

// "PASS E: (/media/ann/STICK): ..." for one drive.
std::string verdictLine(const Verdict& verdict, std::string_view driveName);

// The STOPPED line of drives whose test a signal stopped before it began: "STOPPED E: by
// SIGTERM before the test began; nothing was written".
std::string stoppedBeforeRunLine(int signal, std::string_view driveNames);

// The exit code of several runs: the worst of them, a run that could not test worst of all,
// then one stopped by a signal, then one that found errors.
int worstExitCode(int one, int other);
