/*
 * Checks the quick check's verdict, its capacity bounds, its progress line and sizeText against
 * fixed outcomes. Each test starts from one outcome, changes a field or two, and compares the
 * verdict's kind, exit code and basis text.
 */
#include "QuickTexts.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// One round of 1,024 samples spread over 200 MiB of a 256 MiB claim, at least 60 MiB usable,
// taking 75 s; with high left empty the basis gives only that lower bound, as "at least 60.0 MB".
QuickOutcome outcome(std::int64_t lost, std::optional<std::int64_t> high) {
    QuickOutcome made;
    made.result.samples = 1024;
    made.result.lost = lost;
    made.result.usableLow = 60 * MiB;
    made.result.usableHigh = high;
    made.result.rounds = 1;
    made.claimedBytes = 256 * MiB;
    made.spanBytes = 200 * MiB;
    made.seconds = 75;
    return made;
}

TEST(QuickVerdictTest, PassesWhenEverySampleHeld) {
    const Verdict verdict = quickVerdict(outcome(0, std::nullopt), false);
    EXPECT_EQ(verdict.kind, VerdictKind::Pass);
    EXPECT_EQ(verdict.exitCode, 0);
    EXPECT_EQ(verdict.basis,
              "all 1,024 samples held, spread over 200.0 MB; usable capacity at "
              "least 60.0 MB of the 256.0 MB claimed (by device offset); 1 min 15 s");
}

TEST(QuickVerdictTest, FailsWithTheShareLostAndTheCapacityBetweenItsBounds) {
    const Verdict verdict = quickVerdict(outcome(768, 64 * MiB), false);
    EXPECT_EQ(verdict.kind, VerdictKind::Fail);
    EXPECT_EQ(verdict.exitCode, 1);
    // 768 of 1,024 is 75.0%; 62.0 MB is the midpoint of the 60 and 64 MiB bounds, and 2.0 MB is
    // half their gap.
    EXPECT_EQ(verdict.basis, "768 of 1,024 samples lost (75.0%); usable capacity 62.0 MB \u00b1 "
                             "2.0 MB (60.0 MB to 64.0 MB) of the 256.0 MB claimed (by device "
                             "offset); 1 min 15 s");
}

// In allocation order a sample's device offset lies up to the slack above its position, and
// the shortest distance between samples sharing storage caps the capacity.
TEST(QuickVerdictTest, InAllocationOrderTheUpperBoundTakesTheSlack) {
    QuickOutcome fat = outcome(768, 64 * MiB);
    fat.deviceOffsets = false;
    fat.slack = 3 * MiB;
    // Without device offsets the upper bound grows by the slack: 64 + 3 = 67 MiB.
    EXPECT_EQ(capacityBounds(fat).high, 67 * MiB);
    EXPECT_NE(quickVerdict(fat, false)
                  .basis.find("in allocation order, since the device's "
                              "addresses cannot be known here"),
              std::string::npos);
    // An alias distance of 65 MiB, below the 67 MiB from the slack, caps the upper bound, while
    // the lower bound stays at usableLow.
    fat.result.aliasDistance = 65 * MiB;
    EXPECT_EQ(capacityBounds(fat).high, 65 * MiB);
    EXPECT_EQ(capacityBounds(fat).low, 60 * MiB);
}

TEST(QuickVerdictTest, AStopGivesTheSignalsStatusWhateverWasFound) {
    QuickOutcome stopped = outcome(768, 64 * MiB);
    stopped.result.stopped = true;
    stopped.stopSignal = 15;
    const Verdict verdict = quickVerdict(stopped, false);
    EXPECT_EQ(verdict.kind, VerdictKind::Stopped);
    // 143 is 128 plus signal 15, and it replaces the exit 1 that 768 lost samples would otherwise
    // give.
    EXPECT_EQ(verdict.exitCode, 143);
}

TEST(QuickVerdictTest, ACheckThatEndedEarlyFailsOnlyWhenTheDeviceFailed) {
    QuickOutcome ended = outcome(0, std::nullopt);
    ended.result.code = 1117;
    ended.failure = "the check ended early (Input/output error)";
    // The second argument picks the outcome: true makes the early end a failure with exit 1, and
    // false makes it NotTested with exit 2, its basis the failure text plus the time taken.
    EXPECT_EQ(quickVerdict(ended, true).exitCode, 1);
    const Verdict notTested = quickVerdict(ended, false);
    EXPECT_EQ(notTested.kind, VerdictKind::NotTested);
    EXPECT_EQ(notTested.exitCode, 2);
    EXPECT_EQ(notTested.basis, "the check ended early (Input/output error); 1 min 15 s");
}

TEST(QuickProgressLineTest, ShowsThePhaseItsPercentAndTheTimeLeft) {
    EXPECT_EQ(quickProgressLine("E: (/media/ann/STICK)", QuickPhase::Reading, 0.456, 3.5),
              "E: (/media/ann/STICK) quick: reading samples 45% | 3 s left");
    EXPECT_EQ(quickProgressLine("E: (/m)", QuickPhase::Pushing, 0, std::nullopt),
              "E: (/m) quick: pushing the drive's cache out 0% | -- left");
}

TEST(SizeTextTest, BytesThenMegabytesThenGigabytes) {
    // 63,488 bytes stays in bytes, while 64 MiB reads 64.0 MB and 61,035 MiB reads 59.60 GB, so MB
    // and GB here count in powers of 1,024.
    EXPECT_EQ(sizeText(63488), "63,488 bytes");
    EXPECT_EQ(sizeText(64 * MiB), "64.0 MB");
    EXPECT_EQ(sizeText(61035 * MiB), "59.60 GB");
}

} // namespace
