/*
 * Builds the one-line progress texts. percentText and secondsLeft derive the percent and the time
 * left from a run's figures, and progressLine and quickProgressLine format them.
 * ProgressLine::text picks one or the other by run kind and keeps the state each needs between
 * calls: a recent-speed record for full runs, and the current quick phase with the time it began.
 */
#include "ProgressLine.h"

#include "results/RunTexts.h"

#include <algorithm>

namespace {

// The time left is withheld until a second of writing has passed.
constexpr double ShortestWriting = 1.0;

std::string percentText(const RunFigures& figures) {
    const std::int64_t all = bytesToTest(figures);
    if (all <= 0) {
        return "--%";
    }
    const std::int64_t done =
        figures.phase == RunPhase::Verifying ? figures.bytesVerified : figures.bytesTested;
    // For example, 450 of 1000 bytes done gives 45%; the clamp keeps the value within 0 to 100
    // even when more bytes are done than expected.
    const std::int64_t percent =
        std::clamp<std::int64_t>(done * 100 / all, std::int64_t{0}, std::int64_t{100});
    return std::to_string(percent) + "%";
}

// Narrowing breaks out to the final return, which also covers any value outside the listed phases.
std::string quickPhaseText(QuickPhase phase) {
    switch (phase) {
    case QuickPhase::Writing:
        return "writing samples";
    case QuickPhase::Pushing:
        return "pushing the drive's cache out";
    case QuickPhase::Reading:
        return "reading samples";
    case QuickPhase::Narrowing:
        break;
    }
    return "narrowing the boundary";
}

} // namespace

std::string ProgressLine::text(const LiveFigures& live, Clock::time_point now) {
    if (kind_ != RunKind::Quick) {
        // The speed is fed written plus verified bytes, so one figure covers both the writing and
        // the read-back phases.
        speed_.add(now, live.figures.bytesTested + live.figures.bytesVerified);
        return progressLine(name_, live, speed_.bytesPerSecond());
    }
    const QuickPhase phase = live.figures.quickPhase;
    if (phase != quickPhase_) {
        quickPhase_ = phase;
        quickPhaseStart_ = now;
    }
    // Each step goes at its own pace; its time left is told once it has gone on for a while.
    const double done = live.figures.quickDone;
    const double spent = std::chrono::duration<double>(now - quickPhaseStart_).count();
    std::optional<double> left;
    // For example, 25% done after 10 s of a phase gives 10 / 0.25 × 0.75 = 30 s left; the 2% and
    // one-second thresholds hold back wild early guesses.
    if (done > 0.02 && spent > 1) {
        left = spent / done * (1 - done);
    }
    return quickProgressLine(name_, phase, done, left);
}

std::optional<double> secondsLeft(const LiveFigures& live) {
    const RunFigures& figures = live.figures;
    if (figures.phase == RunPhase::Ended) {
        // An ended run needs no rates: nothing is left.
        return 0.0;
    }
    if (figures.bytesExpected <= 0 || live.writeSeconds < ShortestWriting) {
        return std::nullopt;
    }
    const std::optional<double> writeRate = rate(figures.bytesTested, live.writeSeconds);
    if (!writeRate) {
        return std::nullopt;
    }
    // Until the first read-back, reading is taken to go as fast as writing.
    const double readRate = rate(figures.bytesVerified, live.readSeconds).value_or(*writeRate);
    const auto rest = [all = bytesToTest(figures)](std::int64_t done) {
        return static_cast<double>(std::max<std::int64_t>(all - done, 0));
    };
    // For example, with 1000 MB to test, 400 MB written at 10 MB/s and nothing read back yet
    // (reading taken as 10 MB/s): 600 / 10 + 1000 / 10 = 160 s.
    return rest(figures.bytesTested) / *writeRate + rest(figures.bytesVerified) / readRate;
}

std::string progressLine(std::string_view driveName, const LiveFigures& live,
                         std::optional<double> recentSpeed) {
    const std::optional<double> left = secondsLeft(live);
    std::string line(driveName);
    line += ' ';
    line += phaseName(live.figures.phase);
    line += ' ' + percentText(live.figures);
    line += " | " + speedText(recentSpeed);
    line += " | " + (left ? durationText(*left) : std::string("--")) + " left";
    // The same count as the summary's and the verdict's.
    line += " | " + std::to_string(live.figures.errorCount) + " errors";
    return line;
}

std::string quickProgressLine(std::string_view driveName, QuickPhase phase, double fraction,
                              std::optional<double> secondsLeft) {
    std::string line(driveName);
    line += " quick: " + quickPhaseText(phase) + " " +
            std::to_string(static_cast<int>(fraction * 100)) + "%";
    line += " | " + (secondsLeft ? durationText(*secondsLeft) : std::string("--")) + " left";
    return line;
}
