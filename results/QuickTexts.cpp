/*
 * Turns the quick check's findings into the outcome and verdict shown to the user. quickOutcomeOf
 * settles the failure text first: a given failure, else one from the reserve and result codes,
 * else one for an abandoned run. quickVerdict then chooses, in order, stopped, failed or not
 * tested, pass, or fail by lost samples, each text ending in the run's duration. The capacity
 * bounds are tightened by the claimed size and any alias distance before they are printed.
 */
#include "QuickTexts.h"

#include "RunTexts.h"
#include "engine/QuickRun.h"
#include "engine/ResultCodes.h"
#include "platform/SystemErrors.h"
#include "util/IntToStrWithCommas.h"
#include "util/SizeText.h"

#include <algorithm>
#include <csignal>

namespace {

std::string claimedText(const QuickFindings& findings) {
    return " of the " + sizeText(findings.claimedBytes) + " claimed (" +
           samplePlacementText(findings.deviceOffsets) + ")";
}

std::string lostText(const QuickResult& result) {
    // Guards a run with no samples, which would otherwise divide by zero; e.g. 30 lost of 2,000
    // gives a share of 1.5, shown to one decimal.
    const double share = result.samples > 0 ? 100.0 * static_cast<double>(result.lost) /
                                                  static_cast<double>(result.samples)
                                            : 0;
    return IntToStrWithCommas(result.lost) + " of " + IntToStrWithCommas(result.samples) +
           " samples lost (" + fixedText(share, 1) + "%)";
}

// When the loss showed: a drive's cache can hide lost samples until a push drives them out.
std::string shownText(const QuickResult& result) {
    if (!result.lossShownAfter) {
        return {};
    }
    // A loss that showed before any push is told apart from one that needed a push to appear.
    return *result.lossShownAfter == 0
               ? ", shown before any push"
               : ", shown after a push of " + sizeText(*result.lossShownAfter);
}

std::string capacityText(const QuickFindings& findings) {
    const CapacityBounds bounds = capacityBounds(findings);
    // Without an upper bound only the lower one can be promised.
    if (!bounds.high) {
        return "usable capacity at least " + sizeText(bounds.low) + claimedText(findings);
    }
    if (*bounds.high == bounds.low) {
        return "usable capacity " + sizeText(bounds.low) + claimedText(findings);
    }
    // A range prints as its middle plus or minus the distance to the top; e.g. bounds 1,000 and
    // 1,401 give 1,200 ± 201, the odd byte going to the plus side.
    const std::int64_t middle = bounds.low + (*bounds.high - bounds.low) / 2;
    return "usable capacity " + sizeText(middle) + " \u00b1 " + sizeText(*bounds.high - middle) +
           " (" + sizeText(bounds.low) + " to " + sizeText(*bounds.high) + ")" +
           claimedText(findings);
}

// A sample the device failed to write or give back is a finding, not a check that could not run.
bool deviceFailed(const QuickFindings& findings) {
    // Only a device I/O error after a successful reserve counts; any other code means the check
    // could not run.
    return findings.reserveCode == 0 && findings.result.code == ResultCode::DeviceIoError;
}

} // namespace

std::string quickFailure(const QuickFindings& findings,
                         const std::function<std::string(int code)>& errorText) {
    // NotReady while reserving gets its own words; other reserve codes carry the system's text.
    if (findings.reserveCode == ResultCode::NotReady) {
        return "its free space cannot be read";
    }
    if (findings.reserveCode != 0) {
        return "its free space could not be reserved (" + errorText(findings.reserveCode) + ")";
    }
    if (findings.result.code != 0) {
        return "the check ended early (" + errorText(findings.result.code) + ")";
    }
    return {};
}

CapacityBounds capacityBounds(const QuickFindings& findings) {
    const QuickResult& result = findings.result;
    CapacityBounds bounds{result.usableLow, result.usableHigh};
    // The upper bound gains the slack but never passes the claimed size, and the alias distance,
    // when there is one, caps it further.
    if (bounds.high) {
        *bounds.high = std::min(*bounds.high + findings.slack, findings.claimedBytes);
        if (result.aliasDistance) {
            *bounds.high = std::min(*bounds.high, *result.aliasDistance);
        }
    }
    return bounds;
}

QuickOutcome quickOutcomeOf(const QuickFindings& findings, const RunFacts& facts,
                            const std::string& failure, int failureCode) {
    const auto errorText = [](int code) { return systemErrorText(errnoOfResultCode(code)); };
    QuickOutcome outcome;
    outcome.findings = findings;
    // A failure passed in wins over one derived from the codes.
    outcome.failure = failure.empty() ? quickFailure(findings, errorText) : failure;
    // A check that ended by an exception cannot pass, whatever its findings say.
    if (outcome.failure.empty() && facts.abandoned) {
        outcome.failure = "the check ended early (" + errorText(failureCode) + ")";
    }
    outcome.stopSignal = facts.stopSignal;
    outcome.stoppedInWindow = facts.stoppedInWindow;
    outcome.seconds = facts.seconds;
    return outcome;
}

Verdict quickVerdict(const QuickOutcome& outcome) {
    const QuickFindings& findings = outcome.findings;
    const QuickResult& result = findings.result;
    const std::string time = "; " + durationText(outcome.seconds);
    // A stop wins over every finding; the exit code is 128 plus the signal, with SIGINT standing
    // in when the stop came in the window without a signal.
    if (outcome.stopSignal != 0 || outcome.stoppedInWindow) {
        return {VerdictKind::Stopped, 128 + (outcome.stopSignal != 0 ? outcome.stopSignal : SIGINT),
                "stopped before its verdict" + time};
    }
    if (!outcome.failure.empty() || result.stopped) {
        // Even with a failure text, a device error after reserving is a failed drive, not an
        // untested one.
        if (deviceFailed(findings)) {
            return {VerdictKind::Fail, ExitCode::ErrorsFound, outcome.failure + time};
        }
        return {VerdictKind::NotTested, ExitCode::CouldNotTest, outcome.failure + time};
    }
    // Pass needs every sample back; the push is mentioned only when one was made before reading
    // back.
    if (result.lost == 0) {
        const std::string pushed =
            result.pushedBytes > 0 ? ", read back after a push of " + sizeText(result.pushedBytes)
                                   : std::string();
        return {VerdictKind::Pass, ExitCode::NoErrors,
                "all " + IntToStrWithCommas(result.samples) + " samples held, spread over " +
                    sizeText(findings.spanBytes) + pushed + "; " + capacityText(findings) + time};
    }
    // Any lost sample fails the drive; the text adds when the loss showed and the capacity bounds.
    return {VerdictKind::Fail, ExitCode::ErrorsFound,
            lostText(result) + shownText(result) + "; " + capacityText(findings) + time};
}
