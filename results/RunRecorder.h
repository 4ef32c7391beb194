#pragma once

#include "FailureLedger.h"
#include "ZoneTimer.h"
#include "engine/RunProgress.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A run's figures for another thread to show while it goes on.
struct LiveFigures {
    RunFigures figures;
    std::int64_t errorLines = 0; // "Error in block" and "IO Error at Block" lines
    double writeSeconds = 0;
    double readSeconds = 0;
};

// Where a run's bytes lie: its zones and its files with their failed blocks.
struct RecordedPlaces {
    std::int64_t zoneBytes = 0;
    std::vector<ZoneFigures> zones;
    std::vector<FileRecord> files;
};

// Keeps what a run reports as numbers: its figures, its files and their failed blocks, and the
// drive's time per zone as the run measured it. Called on the run's thread; live() and places()
// may be called from any thread, the rest once the run has ended.
class RunRecorder : public RunProgress {
public:
    // The run's notes go to onNote as they come.
    explicit RunRecorder(std::function<void(std::string_view text)> onNote = [](std::string_view) {
    });

    void progressed(const RunFigures& figures) override;
    void fileStarted(std::string_view path) override;
    void fileEnded(std::int64_t bytes) override;
    void blocksFailed(const BlockFailure& failure) override;
    void measured(const MeasuredStep& step) override;
    void noted(std::string_view text) override { onNote_(text); }

    LiveFigures live() const;

    const RunFigures& figures() const { return figures_; }
    const std::vector<FileRecord>& files() const { return ledger_.files(); }
    const std::vector<ZoneFigures>& zones() const { return timer_.zones(); }
    std::int64_t zoneBytes() const { return timer_.zoneBytes(); } // 0 before the first step
    // A copy of the zones and files as they stand, for another thread.
    RecordedPlaces places() const;
    std::int64_t errorLines() const { return errorLines_; }
    double writeSeconds() const { return timer_.writeSeconds(); }
    double readSeconds() const { return timer_.readSeconds(); }

private:
    void publish();

    std::function<void(std::string_view)> onNote_;
    RunFigures figures_;
    FailureLedger ledger_;
    ZoneTimer timer_;
    std::int64_t errorLines_ = 0;

    mutable std::mutex liveMutex_;
    LiveFigures live_;
    mutable std::mutex placesMutex_; // guards the ledger and the timer against places()
};
