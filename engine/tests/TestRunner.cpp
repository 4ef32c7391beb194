/*
 * Runs one DriveRun at a time. start builds the run from the current settings together with the
 * window, the file service, the time text and the progress sink, then executes it. A guard keeps
 * running_ set for exactly as long as the run executes.
 */
#include "TestRunner.h"

#include <utility>

TestRunner::TestRunner(RunWindow& window, FileService& files, TimeTextSource timeText)
    : window_(window), files_(files), timeText_(std::move(timeText)) {}

void TestRunner::start(RunKind kind) {
    // Refuses a nested start, for example one made from the window's event handling during a run.
    if (running_) {
        return;
    }
    // The destructor stores the run's result and clears running_ even when execute throws. This
    // keeps lastResult current for runs that end by an exception, and it means a later start is
    // not refused.
    struct Running {
        TestRunner& runner;
        DriveRun& run;
        Running(TestRunner& r, DriveRun& d) : runner(r), run(d) { runner.running_ = true; }
        ~Running() {
            runner.lastResult_ = run.result();
            runner.running_ = false;
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    RunRequest request;
    request.kind = kind;
    request.settings = settings_;
    const std::unique_ptr<DriveRun> run = makeRun(request, {window_, files_, timeText_, progress_});
    // Declared after run, so it is destroyed first and reads result() while the run still exists.
    // If makeRun throws, running_ is never set.
    const Running running(*this, *run);
    run->execute();
}
