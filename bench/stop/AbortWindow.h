#pragma once

#include "bench/SilentWindow.h"
#include "engine/RunProgress.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// A silent window whose Abort is pressed from a thread of its own once a chosen moment of the
// run has come and a delay has passed, so that it lands in the middle of whatever the run is
// waiting on, as a user's click would. As in the real window, the click reaches the stop flag
// when the run next handles events. Notes when Abort was pressed and in which phase.
class AbortWindow : public SilentWindow, public RunProgress {
public:
    using Clock = std::chrono::steady_clock;
    // Decides, on the run's thread, whether the moment has come; told the latest figures and
    // whether a block just failed.
    using Moment = std::function<bool(const RunFigures& figures, bool blockFailed)>;

    // deviceWritten gives the bytes the device has written so far, to tell how much of the first
    // test file is still in the cache.
    AbortWindow(Moment moment, std::chrono::milliseconds delay,
                std::function<std::int64_t()> deviceWritten);
    ~AbortWindow() override;

    void processEvents() override;
    bool stopFlag() const override { return stop_; }
    void setStopFlag(bool value) override { stop_ = value; }
    void progressed(const RunFigures& figures) override;
    void blocksFailed(const BlockFailure& failure) override;

    // Waits for a press under way; call before reading when it was pressed.
    void join();
    bool pressed() const { return pressed_; }
    Clock::time_point pressedAt() const { return pressedAt_; }
    RunPhase phaseWhenPressed() const { return phaseWhenPressed_; }
    // The most the first file's written end ran ahead of what the device had written.
    std::int64_t largestUnwritten() const { return largestUnwritten_; }

private:
    void consider(bool blockFailed);

    Moment moment_;
    std::chrono::milliseconds delay_;
    std::function<std::int64_t()> deviceWritten_;
    std::int64_t writtenBefore_;
    std::int64_t largestUnwritten_ = 0;
    RunFigures figures_;
    std::atomic<RunPhase> phase_{RunPhase::Writing};
    bool stop_ = false;
    std::atomic<bool> pressed_{false};
    bool heard_ = false;
    bool armed_ = false;
    Clock::time_point pressedAt_{};
    RunPhase phaseWhenPressed_ = RunPhase::Writing;
    std::thread presser_;
};
