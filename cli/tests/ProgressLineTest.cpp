#include "cli/ProgressLine.h"
#include "cli/RecentSpeed.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;

struct LineCase {
    const char* name;
    LiveFigures live;
    std::optional<double> recentSpeed;
    std::string line;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

LiveFigures figures(RunPhase phase, std::int64_t tested, std::int64_t verified, double writeSeconds,
                    double readSeconds, std::int64_t errors = 0) {
    LiveFigures live;
    live.figures.phase = phase;
    live.figures.bytesExpected = 100 * MiB;
    live.figures.bytesTested = tested;
    live.figures.bytesVerified = verified;
    live.writeSeconds = writeSeconds;
    live.readSeconds = readSeconds;
    live.figures.errorCount = errors;
    // A capacity test's one line can name many blocks: the line counts what the summary counts.
    live.errorLines = errors > 0 ? 1 : 0;
    return live;
}

class ProgressLineText : public testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineText, Reads) {
    EXPECT_EQ(progressLine("E: (/m)", GetParam().live, GetParam().recentSpeed), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressLineText,
    testing::Values(
        LineCase{"AtTheStart", figures(RunPhase::Writing, 0, 0, 0, 0), std::nullopt,
                 "E: (/m) writing 0% | -- MB/s | -- left | 0 errors"},
        // 45 MiB in 45 s: 55 s to write the rest, 100 s to read it all at the same speed.
        LineCase{"WritingBeforeAnyReadBack", figures(RunPhase::Writing, 45 * MiB, 0, 45, 0, 2),
                 1.25 * MiB, "E: (/m) writing 45% | 1.3 MB/s | 2 min 35 s left | 2 errors"},
        // 50 MiB written in 50 s, 30 MiB read in 10 s: 50 s + 70 / 3 s; 3 MiB/s is 3.1 MB/s.
        LineCase{"Verifying", figures(RunPhase::Verifying, 50 * MiB, 30 * MiB, 50, 10), 3.0 * MiB,
                 "E: (/m) verifying 30% | 3.1 MB/s | 1 min 13 s left | 0 errors"},
        LineCase{"Flushing", figures(RunPhase::Flushing, 50 * MiB, 0, 50, 0), 0.0,
                 "E: (/m) flushing 50% | 0.0 MB/s | 2 min 30 s left | 0 errors"},
        // The file system took 1 MiB of the free space for itself while it filled: once the
        // space has run out, what was written is all there is to read back.
        LineCase{"LastReadBackOnceTheSpaceRanOut",
                 [] {
                     LiveFigures live = figures(RunPhase::Verifying, 99 * MiB, 99 * MiB, 99, 33);
                     live.figures.spaceRunOut = true;
                     return live;
                 }(),
                 3.0 * MiB, "E: (/m) verifying 100% | 3.1 MB/s | 0 s left | 0 errors"},
        LineCase{"UnknownFreeSpace",
                 [] {
                     LiveFigures live = figures(RunPhase::Writing, MiB, 0, 2, 0);
                     live.figures.bytesExpected = -1;
                     return live;
                 }(),
                 std::nullopt, "E: (/m) writing --% | -- MB/s | -- left | 0 errors"}),
    [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

TEST(QuickProgressLineTest, ShowsThePhaseItsPercentAndTheTimeLeft) {
    EXPECT_EQ(quickProgressLine("E: (/media/ann/STICK)", QuickPhase::Reading, 0.456, 3.5),
              "E: (/media/ann/STICK) quick: reading samples 45% | 3 s left");
    EXPECT_EQ(quickProgressLine("E: (/m)", QuickPhase::Pushing, 0, std::nullopt),
              "E: (/m) quick: pushing the drive's cache out 0% | -- left");
}

// One line for every kind of run: the quick check's time left is that of its current step.
TEST(ProgressLineOfARun, TellsEachKindItsOwnWay) {
    const ProgressLine::Clock::time_point start{};
    ProgressLine plain("E: (/m)", RunKind::Plain);
    EXPECT_EQ(plain.text(figures(RunPhase::Writing, 0, 0, 0, 0), start),
              "E: (/m) writing 0% | -- MB/s | -- left | 0 errors");

    ProgressLine quick("E: (/m)", RunKind::Quick);
    LiveFigures live;
    live.figures.quickPhase = QuickPhase::Writing;
    live.figures.quickDone = 0.9;
    EXPECT_EQ(quick.text(live, start), "E: (/m) quick: writing samples 90% | -- left");
    live.figures.quickPhase = QuickPhase::Reading;
    live.figures.quickDone = 0.1;
    EXPECT_EQ(quick.text(live, start + 5s), "E: (/m) quick: reading samples 10% | -- left");
    live.figures.quickDone = 0.25;
    EXPECT_EQ(quick.text(live, start + 7s), "E: (/m) quick: reading samples 25% | 6 s left");
}

TEST(RecentSpeed, NeedsHalfASecondAndCountsOnlyTheLastFewSeconds) {
    RecentSpeed speed;
    const RecentSpeed::Clock::time_point start{};
    speed.add(start, 0);
    speed.add(start + 400ms, 4 * MiB);
    EXPECT_FALSE(speed.bytesPerSecond());
    // Slow at first, then 1 MiB every 200 ms for the last three seconds.
    speed.add(start + 10s, 5 * MiB);
    for (int step = 1; step <= 15; ++step) {
        speed.add(start + 10s + step * 200ms, (5 + step) * MiB);
    }
    ASSERT_TRUE(speed.bytesPerSecond());
    EXPECT_DOUBLE_EQ(*speed.bytesPerSecond(), 5.0 * MiB);
}

} // namespace
