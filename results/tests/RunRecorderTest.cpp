#include "RunRecorder.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t Zone = RunRecorder::ZoneBytes;
constexpr std::int64_t Step = 256 * 1024; // bytes between two reports in this feed

// Feeds a recorder what a run of one file over two zones reports: the second zone writes ten
// times slower than the first, the flush takes a second, and the read-back goes evenly.
class TwoZoneRun : public testing::Test {
protected:
    void SetUp() override {
        recorder.fileStarted("/media/E/1.XXX");
        for (std::int64_t at = 0; at < 2 * Zone; at += Step) {
            report(RunPhase::Writing, at, at, 0);
            now += at < Zone ? 2ms : 20ms;
        }
        recorder.fileEnded(2 * Zone);
        report(RunPhase::Flushing, 2 * Zone, 2 * Zone, 0);
        now += 1s;
        for (std::int64_t at = 0; at < 2 * Zone; at += Step) {
            report(RunPhase::Verifying, at, 2 * Zone, at);
            now += 4ms;
        }
        report(RunPhase::Ended, 2 * Zone, 2 * Zone, 2 * Zone);
    }

    void report(RunPhase phase, std::int64_t position, std::int64_t tested, std::int64_t verified) {
        RunFigures figures;
        figures.phase = phase;
        figures.fileNumber = 1;
        figures.block = position / 512;
        figures.bytesTested = tested;
        figures.bytesVerified = verified;
        recorder.progressed(figures);
    }

    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[this] { return now; }};
};

TEST_F(TwoZoneRun, EachZoneKeepsItsOwnBytesAndTime) {
    const std::vector<ZoneFigures>& zones = recorder.zones();
    ASSERT_EQ(zones.size(), 2U);
    for (const ZoneFigures& zone : zones) {
        EXPECT_EQ(zone.bytesWritten, Zone);
        EXPECT_EQ(zone.bytesRead, Zone);
        EXPECT_NEAR(zone.readSeconds, 1.024, 0.01);
    }
    // 256 steps of 2 ms, and of 20 ms plus the flush, which belongs to the last block's zone.
    EXPECT_NEAR(zones[0].writeSeconds, 0.512, 0.01);
    EXPECT_NEAR(zones[1].writeSeconds, 5.12 + 1, 0.03);
    EXPECT_NEAR(recorder.writeSeconds(), 0.512 + 5.12 + 1, 0.03);
    EXPECT_NEAR(recorder.readSeconds(), 2.048, 0.01);
}

TEST_F(TwoZoneRun, TheLiveFiguresAndTheFileEndWithTheRun) {
    const LiveFigures live = recorder.live();
    EXPECT_EQ(live.figures.phase, RunPhase::Ended);
    EXPECT_EQ(live.figures.bytesVerified, 2 * Zone);
    EXPECT_NEAR(live.readSeconds, 2.048, 0.01);
    EXPECT_EQ(recorder.files().size(), 1U);
    EXPECT_EQ(recorder.files()[0].bytes, 2 * Zone);
}

} // namespace
