#pragma once

#include "TextWindow.h"
#include "engine/FileService.h"
#include "engine/RunFactory.h"
#include "results/QuickTexts.h"
#include "results/ReportedRun.h"
#include "results/RunRecorder.h"
#include "results/Verdict.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DriveTestSetup {
    char letter = '\0';
    std::string name; // "E: (/media/ann/STICK)", for the messages
    FileService* files = nullptr;
    TextWindowSetup window;
    TimeTextSource timeText;
    RunRequest request; // the kind of run and its settings
    // The test files of earlier runs found on the drive before this one.
    std::int64_t earlierTestFiles = 0;
    // Tells the user a remark of the run, such as where the quick check put its samples; on the
    // run's thread.
    std::function<void(std::string_view text)> message = [](std::string_view) {};
    std::function<RunRecorder::Clock::time_point()> clock = RunRecorder::Clock::now;
};

// How one drive's run went.
struct DriveResult {
    RunFacts facts;
    RunResult run;       // what the run itself came to
    int failureCode = 0; // the result code when a test file could not be created or closed
    std::string failure; // what another failure that ended the run said; empty for none
    std::int64_t sizeBytes = -1;
    std::int64_t freeBefore = -1;
    std::int64_t freeAfter = -1;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// One drive's test of any kind: its own window, run and figures, run on whichever thread calls
// run().
class DriveTest {
public:
    // setup.files must outlive the test.
    explicit DriveTest(DriveTestSetup setup);
    DriveTest(const DriveTest&) = delete;
    DriveTest& operator=(const DriveTest&) = delete;

    // Ends the test before it starts with this verdict: run() then does nothing.
    void refuse(Verdict verdict);
    bool refused() const { return refusal_.has_value(); }
    // Runs the test to its end; a test file that cannot be created or closed ends it too.
    void run();

    const DriveTestSetup& setup() const { return setup_; }
    RunKind kind() const { return setup_.request.kind; }
    LiveFigures live() const { return recorder_.live(); }
    // True once run() has returned; any thread may ask, and may then read the result.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Once run() has returned:
    const RunRecorder& recorder() const { return recorder_; }
    const DriveResult& result() const { return result_; }
    Verdict verdict() const;
    // The quick check's outcome, kind Quick.
    QuickOutcome quickOutcome() const;

private:
    void execute();
    void gatherFacts(RunRecorder::Clock::time_point start);

    DriveTestSetup setup_;
    TextWindow window_;
    RunRecorder recorder_;
    std::unique_ptr<DriveRun> run_;
    DriveResult result_;
    std::optional<Verdict> refusal_;
    std::atomic<bool> ended_{false};
};

// What standard error gets after the run on the drive named driveName, with its verdict: why it
// could not test or what it left behind, if so, then the verdict line. systemErrorOf gives the
// errno value that most likely stands behind a result code.
std::vector<std::string> resultLines(const DriveResult& result, const Verdict& verdict,
                                     std::string_view driveName,
                                     const std::function<int(int code)>& systemErrorOf);

// The test's run as the report tells it, once the test has ended; it refers to the test.
ReportedRun reportedRunOf(const DriveTest& test);
