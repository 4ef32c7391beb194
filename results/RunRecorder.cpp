#include "RunRecorder.h"

#include <algorithm>
#include <utility>

namespace {

// The clock is read only this often in the block cycle, which reports every block.
constexpr std::int64_t SampleBytes = 128 * 1024;
// A flood of failures from a dying drive is counted, not kept, beyond this many entries.
constexpr std::size_t MaxListedFailures = 100000;

bool isReading(RunPhase phase) {
    return phase == RunPhase::Verifying;
}

} // namespace

RunRecorder::RunRecorder(std::function<Clock::time_point()> clock,
                         std::function<void(std::string_view)> onNote)
    : clock_(std::move(clock)), onNote_(std::move(onNote)) {}

void RunRecorder::progressed(const RunFigures& figures) {
    // The quick check moves no blocks; its steps are news of their own.
    const bool quickMoved =
        figures.quickPhase != figures_.quickPhase || figures.quickDone != figures_.quickDone;
    figures_ = figures;
    const std::int64_t position = fileBase_ + figures.block * 512;
    const bool due = !started_ || figures.phase != lastPhase_ || quickMoved ||
                     position - lastPosition_ >= SampleBytes ||
                     lastPosition_ - position >= SampleBytes;
    if (due) {
        account(figures.phase, position, figures.bytesTested);
        publish();
    }
}

// Gives the time and the bytes since the last look to the phase and the zone the run was in
// then. A stretch that moved no bytes, such as a flush, belongs to the zone of the last block.
void RunRecorder::account(RunPhase phase, std::int64_t position, std::int64_t bytesTested) {
    const Clock::time_point now = clock_();
    if (started_ && lastPhase_ != RunPhase::Ended) {
        const double seconds = std::chrono::duration<double>(now - lastTime_).count();
        const std::int64_t written = std::max<std::int64_t>(bytesTested - lastTested_, 0);
        const std::int64_t read = std::max<std::int64_t>(figures_.bytesVerified - lastVerified_, 0);
        const std::int64_t zonePosition =
            written > 0 || read > 0 ? lastPosition_ : std::max<std::int64_t>(lastPosition_ - 1, 0);
        ZoneFigures& zone = zoneAt(zonePosition);
        zone.bytesWritten += written;
        zone.bytesRead += read;
        if (isReading(lastPhase_)) {
            zone.readSeconds += seconds;
            readSeconds_ += seconds;
        } else {
            zone.writeSeconds += seconds;
            writeSeconds_ += seconds;
        }
    }
    started_ = true;
    lastPhase_ = phase;
    lastPosition_ = position;
    lastTested_ = std::max(lastTested_, bytesTested);
    lastVerified_ = figures_.bytesVerified;
    lastTime_ = now;
}

ZoneFigures& RunRecorder::zoneAt(std::int64_t position) {
    const auto index = static_cast<std::size_t>(position / ZoneBytes);
    if (zones_.size() <= index) {
        zones_.resize(index + 1);
    }
    return zones_[index];
}

void RunRecorder::fileStarted(std::string_view path) {
    fileBase_ = endedFilesBytes_;
    files_.push_back({std::string(path), 0, {}, 0});
    account(figures_.phase, fileBase_, lastTested_);
}

void RunRecorder::fileEnded(std::int64_t bytes) {
    // The blocks between the last look and the end of the cycle were written too.
    account(RunPhase::Flushing, fileBase_ + bytes, fileBase_ + bytes);
    endedFilesBytes_ += bytes;
    if (!files_.empty()) {
        files_.back().bytes = bytes;
    }
}

void RunRecorder::blocksFailed(const BlockFailure& failure) {
    ++errorLines_;
    if (files_.empty()) {
        return;
    }
    const auto number = static_cast<std::size_t>(failure.fileNumber);
    FileRecord& file = number >= 1 && number <= files_.size() ? files_[number - 1] : files_.back();
    const RunPhase phase = figures_.phase;
    // The plain run names its failures block by block; a finding of the capacity test is one
    // log line already, and stays one entry.
    if (!file.failures.empty() && failure.fault.empty()) {
        FailedBlocks& last = file.failures.back();
        if (last.fault.empty() && last.code == failure.code && last.phase == phase &&
            failure.block == last.block + last.blocks) {
            last.blocks += failure.blocks;
            return;
        }
    }
    if (file.failures.size() < MaxListedFailures) {
        file.failures.push_back({failure.block, failure.blocks, failure.code, phase,
                                 std::string(failure.fault), failure.holdsFileNumber,
                                 failure.holdsBlock});
    } else {
        ++file.failuresNotListed;
    }
}

void RunRecorder::publish() {
    const std::lock_guard lock(liveMutex_);
    live_ = {figures_, errorLines_, writeSeconds_, readSeconds_};
}

LiveFigures RunRecorder::live() const {
    const std::lock_guard lock(liveMutex_);
    return live_;
}
