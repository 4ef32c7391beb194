/*
 * Checks the verdicts quickVerdict writes for the quick check, and the bounds capacityBounds
 * derives, against exact texts and exit codes. Each test starts from the same findings: 1,024
 * samples, 60 MB known usable, 256 MB claimed, 200 MB spanned and 75 seconds. It then changes a
 * field or two and compares the verdict's kind, exit code and basis.
 */
#include "results/QuickTexts.h"

#include <gtest/gtest.h>

namespace {

// Binary sizes are used for pushes and offsets. The texts print decimal megabytes, so MB values
// read back as round figures such as "60.0 MB".
constexpr std::int64_t MiB = 1024 * 1024;

constexpr std::int64_t MB = 1000 * 1000;

// lost counts the samples out of 1,024 that failed, and high is the upper usable bound, none when
// nothing was lost. The 75 seconds print as "1 min 15 s".
QuickOutcome outcome(std::int64_t lost, std::optional<std::int64_t> high) {
    QuickOutcome made;
    QuickFindings& findings = made.findings;
    findings.result.samples = 1024;
    findings.result.lost = lost;
    findings.result.usableLow = 60 * MB;
    findings.result.usableHigh = high;
    findings.result.rounds = 1;
    findings.claimedBytes = 256 * MB;
    findings.spanBytes = 200 * MB;
    made.seconds = 75;
    return made;
}

// Renders a code as "code N", so the expected texts show which code reached the wording.
std::string errorText(int code) {
    return "code " + std::to_string(code);
}

TEST(QuickVerdictTest, PassesWhenEverySampleHeld) {
    QuickOutcome held = outcome(0, std::nullopt);
    // 64 MiB is 67,108,864 bytes, which the basis rounds to 67.1 MB.
    held.findings.result.pushedBytes = 64 * MiB;
    const Verdict verdict = quickVerdict(held);
    EXPECT_EQ(verdict.kind, VerdictKind::Pass);
    EXPECT_EQ(verdict.exitCode, 0);
    EXPECT_EQ(verdict.basis,
              "all 1,024 samples held, spread over 200.0 MB, read back after a push of 67.1 MB; "
              "usable capacity at least 60.0 MB of the 256.0 MB claimed (by device offset); "
              "1 min 15 s");
}

// A drive's cache can only hide a loss: the verdict says how much had been pushed through it
// when the loss showed.
TEST(QuickVerdictTest, SaysWhenTheLossShowed) {
    struct Case {
        std::optional<std::int64_t> shownAfter;
        std::string words;
    };
    // A loss shown after zero bytes reads "before any push"; with no push recorded, the phrase is
    // left out.
    for (const Case& shown : {Case{0, "samples lost (75.0%), shown before any push; "},
                              Case{4 * MB, "samples lost (75.0%), shown after a push of 4.0 MB; "},
                              Case{std::nullopt, "samples lost (75.0%); "}}) {
        QuickOutcome lost = outcome(768, 64 * MB);
        lost.findings.result.lossShownAfter = shown.shownAfter;
        EXPECT_NE(quickVerdict(lost).basis.find(shown.words), std::string::npos)
            << quickVerdict(lost).basis;
    }
}

TEST(QuickVerdictTest, FailsWithTheShareLostAndTheCapacityBetweenItsBounds) {
    // 768 of 1,024 is 75.0%. Bounds of 60 MB and 64 MB give their midpoint, 62.0 MB, with half
    // their gap, 2.0 MB, either side.
    const Verdict verdict = quickVerdict(outcome(768, 64 * MB));
    EXPECT_EQ(verdict.kind, VerdictKind::Fail);
    EXPECT_EQ(verdict.exitCode, 1);
    EXPECT_EQ(verdict.basis, "768 of 1,024 samples lost (75.0%); usable capacity 62.0 MB \u00b1 "
                             "2.0 MB (60.0 MB to 64.0 MB) of the 256.0 MB claimed (by device "
                             "offset); 1 min 15 s");
}

// Where the bounds meet the capacity is known exactly: one figure, no "± 0 bytes".
TEST(QuickVerdictTest, BoundsThatMeetGiveOneExactFigure) {
    const Verdict verdict = quickVerdict(outcome(768, 60 * MB));
    EXPECT_EQ(verdict.basis, "768 of 1,024 samples lost (75.0%); usable capacity 60.0 MB of the "
                             "256.0 MB claimed (by device offset); 1 min 15 s");
}

// In allocation order a sample's device offset lies up to the slack above its position, and
// the shortest distance between samples sharing storage caps the capacity.
TEST(QuickVerdictTest, InAllocationOrderTheUpperBoundTakesTheSlack) {
    // The high bound of 64 MiB plus a slack of 3 MiB gives 67 MiB.
    QuickOutcome fat = outcome(768, 64 * MiB);
    fat.findings.deviceOffsets = false;
    fat.findings.slack = 3 * MiB;
    EXPECT_EQ(capacityBounds(fat.findings).high, 67 * MiB);
    EXPECT_NE(quickVerdict(fat).basis.find("in allocation order, since the device's "
                                           "addresses cannot be known here"),
              std::string::npos);
    // An alias distance of 65 MiB lowers the high bound to 65 MiB, while the low bound stays at 60
    // MB.
    fat.findings.result.aliasDistance = 65 * MiB;
    EXPECT_EQ(capacityBounds(fat.findings).high, 65 * MiB);
    EXPECT_EQ(capacityBounds(fat.findings).low, 60 * MB);
}

TEST(QuickVerdictTest, AStopGivesTheSignalsStatusWhateverWasFound) {
    QuickOutcome stopped = outcome(768, 64 * MB);
    stopped.findings.result.stopped = true;
    // Signal 15 gives exit code 143, 128 plus the signal, though samples were lost.
    stopped.stopSignal = 15;
    const Verdict verdict = quickVerdict(stopped);
    EXPECT_EQ(verdict.kind, VerdictKind::Stopped);
    EXPECT_EQ(verdict.exitCode, 143);
}

TEST(QuickVerdictTest, ACheckThatEndedEarlyFailsOnlyWhenTheDeviceFailed) {
    QuickOutcome ended = outcome(0, std::nullopt);
    // Code 1117 counts as the device failing and gives exit 1. Code 5 leaves the drive not tested
    // with exit 2, and the basis holds only the failure and the time.
    ended.findings.result.code = 1117;
    ended.failure = quickFailure(ended.findings, errorText);
    EXPECT_EQ(ended.failure, "the check ended early (code 1117)");
    EXPECT_EQ(quickVerdict(ended).exitCode, 1);
    ended.findings.result.code = 5;
    ended.failure = quickFailure(ended.findings, errorText);
    const Verdict notTested = quickVerdict(ended);
    EXPECT_EQ(notTested.kind, VerdictKind::NotTested);
    EXPECT_EQ(notTested.exitCode, 2);
    EXPECT_EQ(notTested.basis, "the check ended early (code 5); 1 min 15 s");
}

// Nothing was reserved, so nothing was checked: no verdict on samples that were never taken.
TEST(QuickVerdictTest, SpaceThatCouldNotBeReservedIsNotTested) {
    struct Case {
        int reserveCode;
        const char* basis;
    };
    for (const Case& c : {Case{21, "its free space cannot be read; 1 min 15 s"},
                          Case{112, "its free space could not be reserved (code 112); 1 min 15 s"},
                          Case{1117, "its free space could not be reserved (code 1117); 1 min 15 "
                                     "s"}}) {
        // Only reserveCode is set, so no samples exist and the basis is the failure text and the
        // time alone. Code 21 gets its own wording without the code.
        QuickOutcome unreserved;
        unreserved.findings.reserveCode = c.reserveCode;
        unreserved.failure = quickFailure(unreserved.findings, errorText);
        unreserved.seconds = 75;
        const Verdict verdict = quickVerdict(unreserved);
        EXPECT_EQ(verdict.kind, VerdictKind::NotTested) << c.reserveCode;
        EXPECT_EQ(verdict.basis, c.basis);
    }
}

} // namespace
