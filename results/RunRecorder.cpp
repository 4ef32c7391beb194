/*
 * Records a run's progress on the run's thread and publishes copies for other threads. progressed
 * and measured refresh the live snapshot under liveMutex_. File, failure and timing updates take
 * placesMutex_, so places() can copy the ledger and zone timer whole while the run goes on.
 */
#include "RunRecorder.h"

#include <utility>

RunRecorder::RunRecorder(std::function<void(std::string_view)> onNote)
    : onNote_(std::move(onNote)) {}

void RunRecorder::progressed(const RunFigures& figures) {
    figures_ = figures;
    publish();
}

void RunRecorder::fileStarted(std::string_view path) {
    const std::lock_guard lock(placesMutex_);
    ledger_.fileStarted(path);
}

void RunRecorder::fileEnded(std::int64_t bytes) {
    const std::lock_guard lock(placesMutex_);
    ledger_.fileEnded(bytes);
}

void RunRecorder::blocksFailed(const BlockFailure& failure) {
    // Counted before taking the lock; other threads see it only through the snapshot that publish
    // makes.
    ++errorLines_;
    const std::lock_guard lock(placesMutex_);
    ledger_.failed(failure, figures_.phase);
}

void RunRecorder::measured(const MeasuredStep& step) {
    {
        const std::lock_guard lock(placesMutex_);
        // The first measured step fixes the zone size from the expected bytes, and later calls
        // keep that size.
        timer_.sizeFor(figures_.bytesExpected);
        // Positions are run-wide: the file's start offset from the ledger plus the step's offset
        // within that file.
        timer_.add(step.phase == RunPhase::Verifying,
                   ledger_.offsetOf(step.fileNumber) + step.offset, step.bytes, step.seconds);
    }
    publish();
}

void RunRecorder::publish() {
    const std::lock_guard lock(liveMutex_);
    live_ = {figures_, errorLines_, timer_.writeSeconds(), timer_.readSeconds()};
}

LiveFigures RunRecorder::live() const {
    const std::lock_guard lock(liveMutex_);
    return live_;
}

RecordedPlaces RunRecorder::places() const {
    const std::lock_guard lock(placesMutex_);
    return {timer_.zoneBytes(), timer_.zones(), ledger_.files()};
}
