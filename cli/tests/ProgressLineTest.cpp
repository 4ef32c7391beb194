#include "ProgressLine.h"
#include "RecentSpeed.h"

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
                    double readSeconds, std::int64_t errorLines = 0) {
    LiveFigures live;
    live.figures.phase = phase;
    live.figures.bytesExpected = 100 * MiB;
    live.figures.bytesTested = tested;
    live.figures.bytesVerified = verified;
    live.writeSeconds = writeSeconds;
    live.readSeconds = readSeconds;
    live.errorLines = errorLines;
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
        // 50 MiB written in 50 s, 30 MiB read in 10 s: 50 s + 70 / 3 s.
        LineCase{"Verifying", figures(RunPhase::Verifying, 50 * MiB, 30 * MiB, 50, 10), 3.0 * MiB,
                 "E: (/m) verifying 30% | 3.0 MB/s | 1 min 13 s left | 0 errors"},
        LineCase{"Flushing", figures(RunPhase::Flushing, 50 * MiB, 0, 50, 0), 0.0,
                 "E: (/m) flushing 50% | 0.0 MB/s | 2 min 30 s left | 0 errors"},
        LineCase{"UnknownFreeSpace",
                 [] {
                     LiveFigures live = figures(RunPhase::Writing, MiB, 0, 2, 0);
                     live.figures.bytesExpected = -1;
                     return live;
                 }(),
                 std::nullopt, "E: (/m) writing --% | -- MB/s | -- left | 0 errors"}),
    [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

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
