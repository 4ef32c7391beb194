#pragma once

#include "RunProgress.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Consecutive blocks of one file that failed alike: code is the I/O result, 0 for a mismatch.
struct FailedBlocks {
    std::int64_t block = 0;
    std::int64_t blocks = 1;
    int code = 0;
    RunPhase phase = RunPhase::Writing;
    std::string fault; // the capacity test's finding; empty in the plain run
    // Overwritten blocks: the file (1 for the run's first) and first block whose data they hold.
    int holdsFileNumber = 0;
    std::int64_t holdsBlock = 0;
};

struct FileRecord {
    std::string path;
    std::int64_t bytes = 0; // tested, as its "bytes tested" line says
    std::vector<FailedBlocks> failures;
    std::int64_t failuresNotListed = 0; // failures beyond the list's limit, counted only
};

// Writing (flush included) and reading back in one stretch of the run's bytes.
struct ZoneFigures {
    std::int64_t bytesWritten = 0;
    double writeSeconds = 0;
    std::int64_t bytesRead = 0;
    double readSeconds = 0;
};

// A run's figures for another thread to show while it goes on.
struct LiveFigures {
    RunFigures figures;
    std::int64_t errorLines = 0; // "Error in block" and "IO Error at Block" lines
    double writeSeconds = 0;
    double readSeconds = 0;
};

// Keeps what a run reports as numbers: its files, their failed blocks, and the time spent
// writing and reading each zone of its bytes. Called on the run's thread; live() may be called
// from any thread, the rest once the run has ended.
class RunRecorder : public RunProgress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::int64_t ZoneBytes = 64 * 1024 * 1024;

    // The run's notes go to onNote as they come.
    explicit RunRecorder(
        std::function<Clock::time_point()> clock = Clock::now,
        std::function<void(std::string_view text)> onNote = [](std::string_view) {});

    void progressed(const RunFigures& figures) override;
    void fileStarted(std::string_view path) override;
    void fileEnded(std::int64_t bytes) override;
    void blocksFailed(const BlockFailure& failure) override;
    void noted(std::string_view text) override { onNote_(text); }

    LiveFigures live() const;

    const RunFigures& figures() const { return figures_; }
    const std::vector<FileRecord>& files() const { return files_; }
    const std::vector<ZoneFigures>& zones() const { return zones_; }
    std::int64_t errorLines() const { return errorLines_; }
    double writeSeconds() const { return writeSeconds_; }
    double readSeconds() const { return readSeconds_; }

private:
    void account(RunPhase phase, std::int64_t position, std::int64_t bytesTested);
    ZoneFigures& zoneAt(std::int64_t position);
    void publish();

    std::function<Clock::time_point()> clock_;
    std::function<void(std::string_view)> onNote_;
    RunFigures figures_;
    std::vector<FileRecord> files_;
    std::vector<ZoneFigures> zones_;
    std::int64_t errorLines_ = 0;
    std::int64_t endedFilesBytes_ = 0;
    std::int64_t fileBase_ = 0;
    // Where the last look at the clock found the run.
    bool started_ = false;
    RunPhase lastPhase_ = RunPhase::Writing;
    std::int64_t lastPosition_ = 0;
    std::int64_t lastTested_ = 0;
    std::int64_t lastVerified_ = 0;
    Clock::time_point lastTime_{};
    double writeSeconds_ = 0;
    double readSeconds_ = 0;

    mutable std::mutex liveMutex_;
    LiveFigures live_;
};
