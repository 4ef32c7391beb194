#pragma once

#include "FileService.h"
#include "RunRecorder.h"
#include "TestRun.h"
#include "TextWindow.h"
#include "Verdict.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct DriveTestSetup {
    char letter = '\0';
    std::string name; // "E: (/media/ann/STICK)", for the messages
    FileService* files = nullptr;
    TextWindowSetup window;
    TimeTextSource timeText;
    RunSettings settings;
    // Runs in place of the plain run when set, as the capacity test does.
    std::function<void(RunWindow&, FileService&, const TimeTextSource&, RunProgress&)> engine;
    std::function<RunRecorder::Clock::time_point()> clock = RunRecorder::Clock::now;
};

// How one drive's run went.
struct DriveResult {
    RunFacts facts;
    int failureCode = 0; // the result code when a test file could not be created or closed
    std::string failure; // what another failure that ended the run said; empty for none
    std::int64_t sizeBytes = -1;
    std::int64_t freeBefore = -1;
    std::int64_t freeAfter = -1;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// One drive's test: its own window, engine and figures, run on whichever thread calls run().
class DriveTest {
public:
    // setup.files must outlive the test.
    explicit DriveTest(DriveTestSetup setup);
    DriveTest(const DriveTest&) = delete;
    DriveTest& operator=(const DriveTest&) = delete;

    // Runs the test to its end; a test file that cannot be created or closed ends it too.
    void run();

    const DriveTestSetup& setup() const { return setup_; }
    LiveFigures live() const { return recorder_.live(); }
    // True once run() has returned; any thread may ask, and may then read the result.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Once run() has returned:
    const RunRecorder& recorder() const { return recorder_; }
    const DriveResult& result() const { return result_; }
    Verdict verdict() const { return verdictFor(result_.facts); }

private:
    DriveTestSetup setup_;
    TextWindow window_;
    RunRecorder recorder_;
    DriveResult result_;
    std::atomic<bool> ended_{false};
};

// What standard error gets after the run on the drive named driveName: why it could not test,
// if so, then its verdict. systemErrorOf gives the errno value that most likely stands behind a
// result code.
std::vector<std::string> resultLines(const DriveResult& result, std::string_view driveName,
                                     const std::function<int(int code)>& systemErrorOf);
