#pragma once

#include "engine/RunFactory.h"

// Starts runs as a window's buttons do, for the tests and benches of the engine. A start while a
// run is in progress does nothing, so that a second run never starts nested inside the first.
class TestRunner {
public:
    TestRunner(RunWindow& window, FileService& files, TimeTextSource timeText);
    // Runs a plain test on the window's drive; throws IoException when a test file cannot be
    // created or closed.
    void TestButtonClick() { start(RunKind::Plain); }
    // Runs a test of the kind on the window's drive, unless one is in progress; the same
    // exceptions.
    void start(RunKind kind);
    bool running() const { return running_; }
    RunSettings& settings() { return settings_; }
    // Where the runs report their figures; nullptr for nowhere.
    void setProgress(RunProgress* progress) { progress_ = progress; }
    // The result of the last run that ended, also by an exception.
    const RunResult& lastResult() const { return lastResult_; }

private:
    RunWindow& window_;
    FileService& files_;
    TimeTextSource timeText_;
    RunSettings settings_;
    RunProgress* progress_ = nullptr;
    bool running_ = false;
    RunResult lastResult_;
};
