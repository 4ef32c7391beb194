#pragma once

#include "engine/RunProgress.h"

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
    std::int64_t offset = 0; // where its bytes begin among the run's, the first file's at 0
    std::int64_t bytes = 0;  // tested, as its "bytes tested" line says
    std::vector<FailedBlocks> failures;
    std::int64_t failuresNotListed = 0; // failures beyond the list's limit, counted only
};

// Writing and reading back in one stretch of the run's bytes. writeSeconds is the drive's time
// to put the zone's measured bytes on the medium: all bytes written but those whose time was
// the program's.
struct ZoneFigures {
    std::int64_t bytesWritten = 0;
    std::int64_t unmeasuredBytes = 0;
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

// Where a run's bytes lie: its zones and its files with their failed blocks.
struct RecordedPlaces {
    std::int64_t zoneBytes = 0;
    std::vector<ZoneFigures> zones;
    std::vector<FileRecord> files;
};

// Keeps what a run reports as numbers: its files, their failed blocks, and the time the drive
// spent writing and reading each zone of its bytes. A stretch between two looks at the clock is
// shared among the bytes it served: the cycle's own work on the bytes it moved, the wait for
// those the writeback pacer lags behind, and for the flush the file's last ones. The time of the
// block-by-block cycle where a full volume ends, of creating, syncing, dropping from the cache and
// closing files, is the run's and no zone's. Called on the run's thread; live() and places() may be
// called from any thread, the rest once the run has ended.
class RunRecorder : public RunProgress {
public:
    using Clock = std::chrono::steady_clock;
    // The report's zones, and the recorder's on a run of 6.4 GiB or more. A smaller run has at
    // least 100 zones, halving the size down to 4 KiB.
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
    std::int64_t zoneBytes() const { return zoneBytes_; } // 0 before the run's first bytes
    // A copy of the zones and files as they stand, for another thread.
    RecordedPlaces places() const;
    std::int64_t errorLines() const { return errorLines_; }
    double writeSeconds() const { return writeSeconds_; }
    double readSeconds() const { return readSeconds_; }

private:
    // Where the run stood at a look at the clock.
    struct Look {
        std::int64_t position = 0;
        std::int64_t verified = 0;
        Clock::time_point time{};
    };

    std::int64_t positionOf(const RunFigures& figures) const;
    void readBackStep(std::int64_t position);
    void account(RunPhase phase, std::int64_t position, std::int64_t bytesTested);
    void accountAt(RunPhase phase, const Look& look, std::int64_t bytesTested);
    void charge(RunPhase phase, std::int64_t position, double seconds, std::int64_t written,
                std::int64_t read);
    void chargeWriting(std::int64_t to, double seconds, std::int64_t bytes);
    void chargeFlush(double seconds);
    void chargeReading(RunPhase next, std::int64_t position, double seconds, std::int64_t verified);
    std::int64_t lastFileStart() const;
    bool wentBlockByBlock() const;
    // Shares seconds and the count among the zones of [from, to) by how much of it each holds.
    void spread(std::int64_t from, std::int64_t to, double seconds, std::int64_t count,
                std::int64_t ZoneFigures::*counted, double ZoneFigures::*timed);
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
    int lastFile_ = 0;
    Clock::time_point lastTime_{};
    // Since the last look at the clock: progress reports, those one block on from the one
    // before, and whether blocks failed.
    std::int64_t stretchReports_ = 0;
    std::int64_t stretchSingleSteps_ = 0;
    bool stretchFailed_ = false;
    std::int64_t zoneBytes_ = 0;
    // The read-back's last report, the last that started a read, and its shortest step.
    Look lastReport_;
    Look readStart_;
    double shortestReadStep_ = 0;
    // The current file's cycle before the pacer could wait: its time and bytes.
    double cycleSeconds_ = 0;
    std::int64_t cycleBytes_ = 0;
    // Where the current file's unmeasured block-by-block end begins; -1 while it has none.
    std::int64_t tailFrom_ = -1;
    // The bytes read back that zones have been given.
    std::int64_t readCounted_ = 0;
    // The end of the file whose read-back is still to be counted; -1 when none is.
    std::int64_t readPendingUpTo_ = -1;
    double writeSeconds_ = 0;
    double readSeconds_ = 0;

    mutable std::mutex liveMutex_;
    LiveFigures live_;
    mutable std::mutex placesMutex_; // guards zones_ and files_ against places()
};

// zones of zoneBytes each, merged into zones of intoBytes, a multiple of zoneBytes.
std::vector<ZoneFigures> mergedZones(const std::vector<ZoneFigures>& zones, std::int64_t zoneBytes,
                                     std::int64_t intoBytes);
