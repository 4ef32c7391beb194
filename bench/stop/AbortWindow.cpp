/*
 * Figures reach progressed and failures reach blocksFailed on the run's thread, and each asks
 * consider whether the moment has come. On the first yes it starts one presser thread, which
 * sleeps for the delay, records the phase and time, and sets pressed_. processEvents then turns
 * that press into the stop flag, and the destructor joins the presser.
 */
#include "AbortWindow.h"

#include "engine/RunSettings.h"

#include <algorithm>
#include <utility>

AbortWindow::AbortWindow(Moment moment, std::chrono::milliseconds delay,
                         std::function<std::int64_t()> deviceWritten)
    : moment_(std::move(moment)), delay_(delay), deviceWritten_(std::move(deviceWritten)),
      writtenBefore_(deviceWritten_()) {}

AbortWindow::~AbortWindow() {
    join();
}

void AbortWindow::join() {
    if (presser_.joinable()) {
        presser_.join();
    }
}

void AbortWindow::processEvents() {
    // heard_ lets a press set stop_ only once, so a later setStopFlag(false) stays in force.
    if (pressed_ && !heard_) {
        heard_ = true;
        stop_ = true;
    }
}

void AbortWindow::progressed(const RunFigures& figures) {
    figures_ = figures;
    phase_ = figures.phase;
    if (figures.fileNumber == 1 && figures.phase == RunPhase::Writing) {
        const std::int64_t unwritten =
            figures.block * BlockBytes - (deviceWritten_() - writtenBefore_);
        largestUnwritten_ = std::max(largestUnwritten_, unwritten);
    }
    consider(false);
}

void AbortWindow::blocksFailed(const BlockFailure&) {
    consider(true);
}

void AbortWindow::consider(bool blockFailed) {
    if (armed_ || !moment_(figures_, blockFailed)) {
        return;
    }
    // Set before the thread starts so later calls return early; assigning to presser_ while it
    // still holds a thread would end the program.
    armed_ = true;
    presser_ = std::thread([this] {
        std::this_thread::sleep_for(delay_);
        phaseWhenPressed_ = phase_;
        pressedAt_ = Clock::now();
        pressed_ = true;
    });
}
