#include "results/RunRecorder.h"
#include "results/RecordedFacts.h"
#include "results/Report.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t Zone = RunRecorder::ZoneBytes;
constexpr std::int64_t Step = 256 * 1024; // bytes between two reports in this feed

// Feeds a recorder what a run of one file over two zones reports: the second zone writes ten
// times slower than the first, the flush takes a second and dropping the file half a second,
// and the read-back goes evenly.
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
        report(RunPhase::Flushing, 2 * Zone, 2 * Zone, 0);
        now += 500ms; // the file synced and dropped from the cache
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
    // 256 steps of 2 ms, and of 20 ms plus the flush, which put the file's last bytes on the
    // medium. The cycle's own pace, as over the first 4 MiB, is 2 ms a step: the rest of a step
    // went on the bytes 4 MiB back, which the writeback pacer waited for.
    EXPECT_NEAR(zones[0].writeSeconds, 0.512 + 16 * 0.018, 0.01);
    EXPECT_NEAR(zones[1].writeSeconds, 5.12 - 16 * 0.018 + 1, 0.03);
    EXPECT_NEAR(recorder.writeSeconds(), 0.512 + 5.12 + 1 + 0.5, 0.03);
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

// A plain run of one file on a drive of even pace, as the engine reports it: batches of step
// bytes, each taking the cycle's own time for its bytes and the drive's time for the bytes the
// writeback pacer waits for, 4 MiB back; the last MiB of free space block by block, each block
// adding the program's time; a flush of the last 4 MiB, the file synced and dropped from the cache;
// the read-back in reads of 4 MiB, each compared after it.
struct PlainRunFeed {
    static constexpr std::int64_t MiB = 1024 * 1024;
    static constexpr std::int64_t Lag = 4 * MiB;
    static constexpr double ProgramSecondsPerBlock = 0.0005;
    static constexpr double ReadSecondsPerMiB = 0.005;
    // The read-back reads 64 KiB at first, twice as much each time up to 4 MiB, then compares
    // what it read, reporting every 64 KiB.
    static constexpr std::int64_t ReadChunk = 4 * MiB;
    static constexpr std::int64_t CompareStep = 64 * 1024;
    static constexpr double DropSeconds = 0.08; // syncing the file and dropping it from the cache

    std::int64_t bytes = 0;
    std::int64_t step = 0;
    std::int64_t expected = -1; // bytesExpected as the run reports it
    double driveSecondsPerMiB = 0.025;
    double cycleSecondsPerMiB = 0; // the block cycle's own work, into the cache

    void run(RunRecorder& recorder, RunRecorder::Clock::time_point& now) const {
        const auto wait = [&now](double seconds) {
            now += std::chrono::duration_cast<RunRecorder::Clock::duration>(
                std::chrono::duration<double>(seconds));
        };
        const auto cycleSeconds = [this](std::int64_t from, std::int64_t to) {
            const std::int64_t waited =
                std::max<std::int64_t>(to - Lag, 0) - std::max<std::int64_t>(from - Lag, 0);
            return (driveSecondsPerMiB * static_cast<double>(waited) +
                    cycleSecondsPerMiB * static_cast<double>(to - from)) /
                   MiB;
        };
        recorder.fileStarted("/media/E/1.XXX");
        const std::int64_t batchedEnd = bytes - MiB;
        std::int64_t at = 0;
        for (std::int64_t next = 0; at < batchedEnd; at = next) {
            report(recorder, RunPhase::Writing, at, at, 0);
            next = std::min(at + step, batchedEnd);
            wait(cycleSeconds(at, next));
        }
        for (; at < bytes; at += 512) {
            report(recorder, RunPhase::Writing, at, at, 0);
            wait(ProgramSecondsPerBlock + cycleSeconds(at, at + 512));
        }
        recorder.fileEnded(bytes);
        report(recorder, RunPhase::Flushing, bytes, bytes, 0);
        wait(driveSecondsPerMiB * static_cast<double>(std::min(Lag, bytes)) / MiB);
        report(recorder, RunPhase::Flushing, bytes, bytes, 0);
        wait(DropSeconds);
        for (std::int64_t chunk = 0, size = CompareStep; chunk < bytes;
             chunk += size, size = std::min(2 * size, ReadChunk)) {
            const std::int64_t end = std::min(chunk + size, bytes);
            report(recorder, RunPhase::Verifying, chunk, bytes, chunk);
            wait(ReadSecondsPerMiB * static_cast<double>(end - chunk) / MiB);
            for (at = chunk + CompareStep; at < end; at += CompareStep) {
                report(recorder, RunPhase::Verifying, at, bytes, at);
            }
        }
        report(recorder, RunPhase::Ended, bytes, bytes, bytes);
    }

    void report(RunRecorder& recorder, RunPhase phase, std::int64_t position, std::int64_t tested,
                std::int64_t verified) const {
        RunFigures figures;
        figures.phase = phase;
        figures.fileNumber = 1;
        figures.block = position / 512;
        figures.bytesTested = tested;
        figures.bytesVerified = verified;
        figures.bytesExpected = expected;
        recorder.progressed(figures);
    }
};

double writeMiBPerSecond(const ZoneFigures& zone) {
    return static_cast<double>(zone.bytesWritten - zone.unmeasuredBytes) / PlainRunFeed::MiB /
           zone.writeSeconds;
}

// Batches of 96 KiB do not end at a zone's border: the batch that crosses it wrote into both.
TEST(RunRecorderZones, AStretchAcrossABorderIsSharedByPosition) {
    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[&now] { return now; }};
    PlainRunFeed{3 * Zone, 96 * 1024}.run(recorder, now);
    const std::vector<ZoneFigures>& zones = recorder.zones();
    ASSERT_EQ(zones.size(), 3U);
    for (const ZoneFigures& zone : zones) {
        EXPECT_EQ(zone.bytesWritten, Zone);
        EXPECT_EQ(zone.bytesRead, Zone);
        EXPECT_NEAR(static_cast<double>(zone.bytesRead) / PlainRunFeed::MiB / zone.readSeconds, 200,
                    1);
    }
}

struct PaceCase {
    const char* name;
    double driveSecondsPerMiB;
    double cycleSecondsPerMiB;
    friend void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }
};

class EvenPace : public testing::TestWithParam<PaceCase> {};

// On a drive of even speed every zone shows the pace of the run, whether the drive or the cycle
// sets it: the first zone too, whose first bytes were not waited for, and the last, though the
// flush and the slow block-by-block end of the free space fall in it.
TEST_P(EvenPace, EveryZoneShowsThePace) {
    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[&now] { return now; }};
    PlainRunFeed feed{3 * Zone, 256 * 1024};
    feed.driveSecondsPerMiB = GetParam().driveSecondsPerMiB;
    feed.cycleSecondsPerMiB = GetParam().cycleSecondsPerMiB;
    feed.run(recorder, now);
    const double pace = 1 / (feed.driveSecondsPerMiB + feed.cycleSecondsPerMiB);
    const std::vector<ZoneFigures>& zones = recorder.zones();
    ASSERT_EQ(zones.size(), 3U);
    for (const ZoneFigures& zone : zones) {
        EXPECT_EQ(zone.bytesWritten, Zone);
        EXPECT_NEAR(writeMiBPerSecond(zone), pace, pace / 100);
    }
    // The block-by-block MiB and the MiB it waited for are not measured; the run's totals keep
    // all of its time.
    EXPECT_EQ(zones[2].unmeasuredBytes, 2 * 1024 * 1024);
    EXPECT_NEAR(recorder.writeSeconds(), 3 * 64 / pace + 2048 * 0.0005 + 0.08, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Cases, EvenPace,
                         testing::Values(PaceCase{"TheDrive", 0.025, 0},
                                         PaceCase{"TheCycle", 0, 0.01},
                                         PaceCase{"Both", 0.025, 0.005}),
                         [](const testing::TestParamInfo<PaceCase>& param) {
                             return param.param.name;
                         });

// A run too small for 100 zones of the report's size gets finer ones, which merge back into
// the report's.
TEST(RunRecorderZones, ASmallRunHasAtLeastAHundredZones) {
    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[&now] { return now; }};
    constexpr std::int64_t Bytes = 150 * 1024 * 1024;
    PlainRunFeed{Bytes, 256 * 1024, Bytes}.run(recorder, now);
    EXPECT_EQ(recorder.zoneBytes(), 1024 * 1024);
    const std::vector<ZoneFigures>& zones = recorder.zones();
    ASSERT_EQ(zones.size(), 150U);
    EXPECT_EQ(zones[0].bytesWritten, 1024 * 1024);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        if (zones[i].unmeasuredBytes == 0) {
            EXPECT_NEAR(writeMiBPerSecond(zones[i]), 40, 0.5) << "zone " << i;
        }
        EXPECT_NEAR(static_cast<double>(zones[i].bytesRead) / PlainRunFeed::MiB /
                        zones[i].readSeconds,
                    200, 1)
            << "zone " << i << ": a read's time goes with all of its bytes";
    }
    EXPECT_EQ(zones[145].unmeasuredBytes, 1024 * 1024) << "waited for by the block-by-block end";
    const std::vector<ZoneFigures> report = mergedZones(zones, recorder.zoneBytes(), Zone);
    ASSERT_EQ(report.size(), 3U);
    EXPECT_EQ(report[0].bytesWritten, Zone);
    EXPECT_EQ(report[2].bytesRead, Bytes - 2 * Zone);
    EXPECT_EQ(recorder.places().zones.size(), 150U);
}

// The capacity test reads ahead of its checks, so the bytes it counts as verified lag its reads
// by one read: each zone still gets the bytes and the time of its own reads.
TEST(RunRecorderZones, ReadsCountedLateStillGoToTheirZones) {
    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[&now] { return now; }};
    constexpr std::int64_t Read = 4 * 1024 * 1024;
    const auto report = [&recorder](RunPhase phase, std::int64_t position, std::int64_t verified) {
        RunFigures figures;
        figures.phase = phase;
        figures.fileNumber = 1;
        figures.block = position / 512;
        figures.bytesTested = 2 * Zone;
        figures.bytesVerified = verified;
        recorder.progressed(figures);
    };
    recorder.fileStarted("/media/E/1.XXX");
    recorder.fileEnded(2 * Zone);
    for (std::int64_t at = 0; at < 2 * Zone; at += Read) {
        report(RunPhase::Verifying, at, std::max<std::int64_t>(at - Read, 0));
        now += 20ms;
    }
    report(RunPhase::Ended, 0, 2 * Zone);
    const std::vector<ZoneFigures>& zones = recorder.zones();
    ASSERT_EQ(zones.size(), 2U);
    for (const ZoneFigures& zone : zones) {
        EXPECT_EQ(zone.bytesRead, Zone);
        EXPECT_NEAR(zone.readSeconds, 16 * 0.02, 0.001);
    }
}

// The report is built from what the window keeps as well as the command line: its zones stay the
// report's 64 MiB, whatever the recorder's.
TEST(RunRecorderZones, TheReportOfASmallRunKeepsItsZonesOfSixtyFourMiB) {
    RunRecorder::Clock::time_point now{};
    RunRecorder recorder{[&now] { return now; }};
    constexpr std::int64_t Bytes = 150 * 1024 * 1024;
    PlainRunFeed{Bytes, 256 * 1024, Bytes}.run(recorder, now);
    const RunResult result;
    ReportedRun run;
    run.driveName = "E: (/media/E)";
    run.recorder = &recorder;
    run.result = &result;
    run.facts = recordedFacts(recorder);
    run.verdict = {VerdictKind::Pass, ExitCode::NoErrors, "all well"};
    const nlohmann::json report = driveReport({'E', "/media/E", "", "vfat", "", {}}, run);
    const nlohmann::json& zones = report.at("zones");
    ASSERT_EQ(zones.size(), 3U);
    std::int64_t written = 0;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].at("offset"), static_cast<std::int64_t>(i) * Zone);
        written += zones[i].at("bytesWritten").get<std::int64_t>();
    }
    EXPECT_EQ(written, Bytes);
    EXPECT_NEAR(zones[1].at("writeBytesPerSecond").get<double>(), 40.0 * 1024 * 1024,
                0.4 * 1024 * 1024);
    EXPECT_EQ(report.at("files")[0].at("path"), "/media/E/1.XXX");
    EXPECT_EQ(report.at("verdictLine"), "PASS E: (/media/E): all well");
}

} // namespace
