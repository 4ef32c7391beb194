#include "RunRecorder.h"

#include "engine/ReadPacer.h"
#include "engine/RunSettings.h"
#include "engine/WritebackPacer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The clock is read only this often in the block cycle, which reports every block.
constexpr std::int64_t SampleBytes = 128 * 1024;
// The largest read of the read-back.
constexpr std::int64_t ReadSampleBytes = ReadPacer::MaxBlocks * BlockBytes;
// A flood of failures from a dying drive is counted, not kept, beyond this many entries.
constexpr std::size_t MaxListedFailures = 100000;
constexpr std::int64_t FewestZones = 100;
constexpr std::int64_t SmallestZoneBytes = 4096;

bool isReading(RunPhase phase) {
    return phase == RunPhase::Verifying;
}

// The report's zone size, halved while the run would have fewer than FewestZones.
std::int64_t zoneBytesFor(std::int64_t runBytes) {
    std::int64_t bytes = RunRecorder::ZoneBytes;
    while (runBytes > 0 && bytes > SmallestZoneBytes && runBytes / bytes < FewestZones) {
        bytes /= 2;
    }
    return bytes;
}

} // namespace

RunRecorder::RunRecorder(std::function<Clock::time_point()> clock,
                         std::function<void(std::string_view)> onNote)
    : clock_(std::move(clock)), onNote_(std::move(onNote)) {}

void RunRecorder::progressed(const RunFigures& figures) {
    // The quick check moves no blocks; its steps are news of their own.
    const bool quickMoved =
        figures.quickPhase != figures_.quickPhase || figures.quickDone != figures_.quickDone;
    ++stretchReports_;
    if (figures.phase == RunPhase::Writing && figures_.phase == RunPhase::Writing &&
        figures.fileNumber == figures_.fileNumber && figures.block == figures_.block + 1) {
        ++stretchSingleSteps_;
    }
    figures_ = figures;
    if (readPendingUpTo_ >= 0) {
        // Now the read-back of the file before has its last bytes counted.
        const std::int64_t end = std::exchange(readPendingUpTo_, -1);
        account(figures.phase, end, lastTested_);
    }
    const std::int64_t position = positionOf(figures);
    if (started_ && figures.phase == RunPhase::Verifying && lastPhase_ == RunPhase::Verifying &&
        figures.fileNumber == lastFile_ && position >= lastPosition_) {
        readBackStep(position);
        return;
    }
    // Every step of a flush is timed: the last one ends where the file leaves the cache.
    const bool due = !started_ || figures.phase != lastPhase_ || quickMoved ||
                     figures.phase == RunPhase::Flushing || figures.fileNumber != lastFile_ ||
                     position - lastPosition_ >= SampleBytes ||
                     lastPosition_ - position >= SampleBytes;
    if (due) {
        account(figures.phase, position, figures.bytesTested);
        publish();
    }
}

// The read-back reports before each read and while it compares what it read, so a read's time
// falls in the step after the report before it, which stands out as at least four times the
// shortest step. A stretch ends where a read starts, once it is as long as the largest read;
// where no read stands out, at the report that makes it twice as long.
void RunRecorder::readBackStep(std::int64_t position) {
    const Clock::time_point now = clock_();
    const double step = std::chrono::duration<double>(now - lastReport_.time).count();
    if (step > 4 * shortestReadStep_) {
        readStart_ = lastReport_;
    }
    shortestReadStep_ = std::min(shortestReadStep_, step);
    lastReport_ = {position, figures_.bytesVerified, now};
    if (readStart_.position - lastPosition_ >= ReadSampleBytes) {
        const Look start = readStart_;
        accountAt(RunPhase::Verifying, start, lastTested_);
        lastReport_ = {position, figures_.bytesVerified, now};
        publish();
    } else if (position - lastPosition_ >= 2 * ReadSampleBytes) {
        accountAt(RunPhase::Verifying, lastReport_, lastTested_);
        publish();
    }
}

// The run's byte offset of the block the figures name, in the file they name.
std::int64_t RunRecorder::positionOf(const RunFigures& figures) const {
    const auto number = static_cast<std::size_t>(figures.fileNumber);
    const std::int64_t base =
        number >= 1 && number <= files_.size() ? files_[number - 1].offset : fileBase_;
    return base + figures.block * BlockBytes;
}

// Gives the time and the bytes since the last look to the zones the run moved through then.
void RunRecorder::account(RunPhase phase, std::int64_t position, std::int64_t bytesTested) {
    const Look now{position, figures_.bytesVerified, clock_()};
    accountAt(phase, now, bytesTested);
    readStart_ = now;
    lastReport_ = now;
    shortestReadStep_ = std::numeric_limits<double>::infinity();
}

void RunRecorder::accountAt(RunPhase phase, const Look& look, std::int64_t bytesTested) {
    if (started_ && lastPhase_ != RunPhase::Ended) {
        charge(phase, look.position, std::chrono::duration<double>(look.time - lastTime_).count(),
               std::max<std::int64_t>(bytesTested - lastTested_, 0),
               std::max<std::int64_t>(look.verified - lastVerified_, 0));
    }
    started_ = true;
    lastPhase_ = phase;
    lastPosition_ = look.position;
    lastFile_ = figures_.fileNumber;
    lastTested_ = std::max(lastTested_, bytesTested);
    lastVerified_ = look.verified;
    lastTime_ = look.time;
    stretchReports_ = 0;
    stretchSingleSteps_ = 0;
    stretchFailed_ = false;
}

// The run's totals keep all of its time; a zone only what the drive spent on its bytes.
void RunRecorder::charge(RunPhase phase, std::int64_t position, double seconds,
                         std::int64_t written, std::int64_t read) {
    const bool reading = isReading(lastPhase_);
    (reading ? readSeconds_ : writeSeconds_) += seconds;
    const std::lock_guard lock(placesMutex_);
    if (zoneBytes_ == 0) {
        zoneBytes_ = zoneBytesFor(figures_.bytesExpected);
    }
    if (lastPhase_ == RunPhase::Flushing) {
        // The steps of a flush put on the medium what the pacer held back: the file's last
        // bytes, as many as its lag at most. After the last step the file's metadata is synced
        // and the file dropped from the cache: the file's cost, not the pace of its last bytes.
        if (phase != RunPhase::Flushing) {
            return;
        }
        chargeFlush(seconds);
        return;
    }
    if (reading) {
        chargeReading(phase, position, seconds, lastVerified_ + read);
        return;
    }
    if (written > 0) {
        chargeWriting(position > lastPosition_ ? position : lastPosition_ + written, seconds,
                      written);
    }
}

// The read-back reports before each read, so a stretch within a file read what lies between its
// reports; the capacity test compares a read only after reading the next, so its count of
// verified bytes lags. The stretch that ends the read-back of a file gets the rest of the count.
void RunRecorder::chargeReading(RunPhase next, std::int64_t position, double seconds,
                                std::int64_t verified) {
    const bool within =
        next == RunPhase::Verifying && figures_.fileNumber == lastFile_ && position > lastPosition_;
    const std::int64_t bytes =
        within ? position - lastPosition_ : std::max<std::int64_t>(verified - readCounted_, 0);
    if (bytes == 0) {
        return;
    }
    readCounted_ += bytes;
    spread(lastPosition_, within ? position : lastPosition_ + bytes, seconds, bytes,
           &ZoneFigures::bytesRead, &ZoneFigures::readSeconds);
}

// The bytes of [lastPosition_, to) went into the cache. A stretch's time is the cycle's own
// work on them, at the pace it showed over the file's first bytes, before the writeback pacer
// could wait for anything, and the rest is the wait for the bytes the pacer lags behind.
void RunRecorder::chargeWriting(std::int64_t to, double seconds, std::int64_t bytes) {
    const std::int64_t from = lastPosition_;
    spread(from, to, 0, bytes, &ZoneFigures::bytesWritten, &ZoneFigures::writeSeconds);
    const std::int64_t start = lastFileStart();
    if (to <= start + WritebackPacer::Lag) {
        cycleSeconds_ += seconds;
        cycleBytes_ += bytes;
        spread(from, to, seconds, 0, &ZoneFigures::bytesWritten, &ZoneFigures::writeSeconds);
        return;
    }
    const std::int64_t servedFrom = std::max(start, from - WritebackPacer::Lag);
    const std::int64_t servedTo = to - WritebackPacer::Lag;
    const double pace = cycleBytes_ > 0 ? cycleSeconds_ / static_cast<double>(cycleBytes_) : 0;
    if (wentBlockByBlock()) {
        // Four calls per 512 bytes into the cache: the pace of the program, not of the drive.
        // These bytes and those waited for meanwhile go unmeasured, the cycle's own time on the
        // latter taken back.
        tailFrom_ = tailFrom_ < 0 ? from : std::min(tailFrom_, from);
        spread(from, to, 0, to - from, &ZoneFigures::unmeasuredBytes, &ZoneFigures::writeSeconds);
        spread(servedFrom, servedTo, -pace * static_cast<double>(servedTo - servedFrom),
               servedTo - servedFrom, &ZoneFigures::unmeasuredBytes, &ZoneFigures::writeSeconds);
        return;
    }
    const double own = std::min(seconds, pace * static_cast<double>(bytes));
    spread(from, to, own, 0, &ZoneFigures::bytesWritten, &ZoneFigures::writeSeconds);
    spread(servedFrom, servedTo, seconds - own, 0, &ZoneFigures::bytesWritten,
           &ZoneFigures::writeSeconds);
}

std::int64_t RunRecorder::lastFileStart() const {
    const auto number = static_cast<std::size_t>(lastFile_);
    return number >= 1 && number <= files_.size() ? files_[number - 1].offset : fileBase_;
}

// The file's last bytes, as many as the pacer's lag at most, take the flush's time; the share of
// an unmeasured end goes with its bytes.
void RunRecorder::chargeFlush(double seconds) {
    const std::int64_t end = lastPosition_;
    const std::int64_t from = std::max(lastFileStart(), end - WritebackPacer::Lag);
    const std::int64_t measuredEnd = tailFrom_ > from ? std::min(tailFrom_, end) : end;
    if (measuredEnd <= from && tailFrom_ >= 0) {
        return;
    }
    const double share =
        end > from ? static_cast<double>(measuredEnd - from) / static_cast<double>(end - from) : 1;
    spread(from, measuredEnd, seconds * share, 0, &ZoneFigures::bytesWritten,
           &ZoneFigures::writeSeconds);
}

// The cycle stepped one block at a time, with no failure: where a full volume ends. Failing
// blocks are done one by one too, but their time is the drive's.
bool RunRecorder::wentBlockByBlock() const {
    return stretchReports_ > 1 && stretchSingleSteps_ == stretchReports_ && !stretchFailed_;
}

void RunRecorder::spread(std::int64_t from, std::int64_t to, double seconds, std::int64_t count,
                         std::int64_t ZoneFigures::*counted, double ZoneFigures::*timed) {
    const auto span = static_cast<double>(to - from);
    std::int64_t given = 0;
    for (std::int64_t at = from; at < to;) {
        const std::int64_t next = std::min((at / zoneBytes_ + 1) * zoneBytes_, to);
        const std::int64_t upTo =
            next == to ? count
                       : static_cast<std::int64_t>(static_cast<double>(count) *
                                                   static_cast<double>(next - from) / span);
        ZoneFigures& zone = zoneAt(at);
        zone.*counted += upTo - given;
        zone.*timed += seconds * static_cast<double>(next - at) / span;
        given = upTo;
        at = next;
    }
}

ZoneFigures& RunRecorder::zoneAt(std::int64_t position) {
    const auto index = static_cast<std::size_t>(position / zoneBytes_);
    if (zones_.size() <= index) {
        zones_.resize(index + 1);
    }
    return zones_[index];
}

void RunRecorder::fileStarted(std::string_view path) {
    fileBase_ = endedFilesBytes_;
    {
        const std::lock_guard lock(placesMutex_);
        files_.push_back({std::string(path), fileBase_, 0, {}, 0});
    }
    // The last read of the file before is counted only in the next figures; its stretch ends
    // with them.
    cycleSeconds_ = 0;
    cycleBytes_ = 0;
    tailFrom_ = -1;
    if (started_ && lastPhase_ == RunPhase::Verifying) {
        readPendingUpTo_ = fileBase_;
        return;
    }
    account(figures_.phase, fileBase_, lastTested_);
}

void RunRecorder::fileEnded(std::int64_t bytes) {
    // The blocks between the last look and the end of the cycle were written too.
    account(RunPhase::Flushing, fileBase_ + bytes, fileBase_ + bytes);
    endedFilesBytes_ += bytes;
    const std::lock_guard lock(placesMutex_);
    if (!files_.empty()) {
        files_.back().bytes = bytes;
    }
}

void RunRecorder::blocksFailed(const BlockFailure& failure) {
    ++errorLines_;
    stretchFailed_ = true;
    const std::lock_guard lock(placesMutex_);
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

RecordedPlaces RunRecorder::places() const {
    const std::lock_guard lock(placesMutex_);
    return {zoneBytes_, zones_, files_};
}

std::vector<ZoneFigures> mergedZones(const std::vector<ZoneFigures>& zones, std::int64_t zoneBytes,
                                     std::int64_t intoBytes) {
    const auto factor = static_cast<std::size_t>(zoneBytes > 0 ? intoBytes / zoneBytes : 1);
    std::vector<ZoneFigures> merged((zones.size() + factor - 1) / factor);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        ZoneFigures& into = merged[i / factor];
        into.bytesWritten += zones[i].bytesWritten;
        into.unmeasuredBytes += zones[i].unmeasuredBytes;
        into.writeSeconds += zones[i].writeSeconds;
        into.bytesRead += zones[i].bytesRead;
        into.readSeconds += zones[i].readSeconds;
    }
    return merged;
}
