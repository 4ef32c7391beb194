/*
 * Turns a quick check's outcome into what the user sees. capacityBounds widens the raw sample
 * bounds by the slack and caps them by the claimed size and any alias distance. quickVerdict picks
 * the verdict kind and exit code, then builds its line from the lost share and the capacity text.
 * quickProgressLine gives the one-line status during the run. The helpers in the unnamed namespace
 * only compose text.
 */
#include "QuickTexts.h"

#include "IntToStrWithCommas.h"
#include "RunTexts.h"
#include "SizeText.h"

#include <cstdio>

namespace {

// snprintf truncates to the 64-byte buffer rather than overrunning it, which is ample for the
// one-decimal percentages used here.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Narrowing breaks out to the shared return after the switch, so any value not listed also reads
// as narrowing.
std::string phaseText(QuickPhase phase) {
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

std::string orderText(const QuickOutcome& outcome) {
    return outcome.deviceOffsets ? "by device offset"
                                 : "in allocation order, since the device's addresses cannot "
                                   "be known here";
}

std::string claimedText(const QuickOutcome& outcome) {
    return " of the " + sizeText(outcome.claimedBytes) + " claimed (" + orderText(outcome) + ")";
}

std::string lostText(const QuickResult& result) {
    // With zero samples the share is 0 instead of a division by zero; for example, 3 lost of 200
    // gives 1.5%.
    const double share = result.samples > 0 ? 100.0 * static_cast<double>(result.lost) /
                                                  static_cast<double>(result.samples)
                                            : 0;
    return IntToStrWithCommas(result.lost) + " of " + IntToStrWithCommas(result.samples) +
           " samples lost (" + formatted("%.1f", share) + "%)";
}

std::string capacityText(const QuickOutcome& outcome) {
    const CapacityBounds bounds = capacityBounds(outcome);
    if (!bounds.high) {
        return "usable capacity at least " + sizeText(bounds.low) + claimedText(outcome);
    }
    // The middle is low plus half the gap, with integer division: low 100 and high 105 give a
    // middle of 102 and a spread of ± 3.
    const std::int64_t middle = bounds.low + (*bounds.high - bounds.low) / 2;
    return "usable capacity " + sizeText(middle) + " \u00b1 " + sizeText(*bounds.high - middle) +
           " (" + sizeText(bounds.low) + " to " + sizeText(*bounds.high) + ")" +
           claimedText(outcome);
}

} // namespace

CapacityBounds capacityBounds(const QuickOutcome& outcome) {
    CapacityBounds bounds{outcome.result.usableLow, outcome.result.usableHigh};
    // Only a known upper bound is widened and capped: high 1000, slack 50, claimed 1024 and alias
    // distance 1020 give min(1050, 1024) = 1024, then min(1024, 1020) = 1020.
    if (bounds.high) {
        *bounds.high = std::min(*bounds.high + outcome.slack, outcome.claimedBytes);
        if (outcome.result.aliasDistance) {
            *bounds.high = std::min(*bounds.high, *outcome.result.aliasDistance);
        }
    }
    return bounds;
}

Verdict quickVerdict(const QuickOutcome& outcome, bool deviceFailed) {
    const QuickResult& result = outcome.result;
    const std::string time = "; " + durationText(outcome.seconds);
    // A stop signal outranks every other outcome; the exit code is 128 plus the signal number, so
    // signal 2 gives 130.
    if (outcome.stopSignal != 0) {
        return {VerdictKind::Stopped, 128 + outcome.stopSignal,
                "stopped before its verdict" + time};
    }
    // A failing code or an early stop means the samples were not all judged; deviceFailed decides
    // whether that counts against the drive or only leaves it untested.
    if (result.code != 0 || result.stopped) {
        if (deviceFailed) {
            return {VerdictKind::Fail, ExitCode::ErrorsFound, outcome.failure + time};
        }
        return {VerdictKind::NotTested, ExitCode::CouldNotTest, outcome.failure + time};
    }
    // Only a loss of zero passes; any loss, however small, is a FAIL that carries the share lost
    // and the capacity found.
    if (result.lost == 0) {
        return {VerdictKind::Pass, ExitCode::NoErrors,
                "all " + IntToStrWithCommas(result.samples) + " samples held, spread over " +
                    sizeText(outcome.spanBytes) + "; " + capacityText(outcome) + time};
    }
    return {VerdictKind::Fail, ExitCode::ErrorsFound,
            lostText(result) + "; " + capacityText(outcome) + time};
}

std::string quickProgressLine(std::string_view driveName, QuickPhase phase, double fraction,
                              std::optional<double> secondsLeft) {
    std::string line(driveName);
    // The fraction is truncated, not rounded, to a whole percent, so 0.999 shows as 99%.
    line += " quick: " + phaseText(phase) + " " + std::to_string(static_cast<int>(fraction * 100)) +
            "%";
    // "--" is shown while the remaining time is unknown.
    line += " | " + (secondsLeft ? durationText(*secondsLeft) : std::string("--")) + " left";
    return line;
}
