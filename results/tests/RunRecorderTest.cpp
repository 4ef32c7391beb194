#include "results/RunRecorder.h"
#include "results/RecordedFacts.h"
#include "results/Report.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t Zone = ZoneTimer::LargestZoneBytes;

void started(RunRecorder& recorder, std::int64_t bytesExpected) {
    RunFigures figures;
    figures.bytesExpected = bytesExpected;
    recorder.progressed(figures);
}

// What each zone of the run's bytes was given: steps that cross a border share their bytes and
// seconds by how much of the step lies on each side, and a second file's steps lie after the
// first file's bytes.
TEST(RunRecorderZones, EachStepGoesToTheZonesItsBytesLieIn) {
    RunRecorder recorder;
    started(recorder, 100 * Zone);
    recorder.fileStarted("/media/E/1.XXX");
    recorder.measured({RunPhase::Writing, 1, 0, Zone / 2, 1.0});
    recorder.measured({RunPhase::Writing, 1, Zone / 2, Zone, 4.0});
    recorder.fileEnded(3 * Zone / 2);
    recorder.fileStarted("/media/E/2.XXX");
    recorder.measured({RunPhase::Writing, 2, 0, Zone / 2, 0.5});
    recorder.measured({RunPhase::Verifying, 1, 0, 3 * Zone / 2, 3.0});
    recorder.measured({RunPhase::Verifying, 2, 0, Zone / 2, 0.25});
    recorder.fileEnded(Zone / 2);

    struct Expected {
        std::int64_t written;
        double writeSeconds;
        std::int64_t read;
        double readSeconds;
    };
    const Expected expected[] = {
        {Zone, 1.0 + 2.0, Zone, 2.0},
        {Zone, 2.0 + 0.5, Zone, 1.0 + 0.25},
    };
    ASSERT_EQ(recorder.zoneBytes(), Zone);
    ASSERT_EQ(recorder.zones().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ZoneFigures& zone = recorder.zones()[i];
        EXPECT_EQ(zone.bytesWritten, expected[i].written) << "zone " << i;
        EXPECT_DOUBLE_EQ(zone.writeSeconds, expected[i].writeSeconds) << "zone " << i;
        EXPECT_EQ(zone.bytesRead, expected[i].read) << "zone " << i;
        EXPECT_DOUBLE_EQ(zone.readSeconds, expected[i].readSeconds) << "zone " << i;
    }
    const LiveFigures live = recorder.live();
    EXPECT_DOUBLE_EQ(live.writeSeconds, 5.5);
    EXPECT_DOUBLE_EQ(live.readSeconds, 3.25);
    EXPECT_EQ(recorder.files()[1].offset, 3 * Zone / 2);
}

struct SizeCase {
    const char* name;
    std::int64_t runBytes;
    std::int64_t zoneBytes;
};

class ZoneSize : public testing::TestWithParam<SizeCase> {};

// A run too small for 100 zones of 64 MiB gets finer ones, down to 4 KiB.
TEST_P(ZoneSize, ARunHasAtLeastAHundredZonesWhereItCan) {
    RunRecorder recorder;
    started(recorder, GetParam().runBytes);
    recorder.fileStarted("/media/E/1.XXX");
    recorder.measured({RunPhase::Writing, 1, 0, 512, 0.001});
    EXPECT_EQ(recorder.zoneBytes(), GetParam().zoneBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ZoneSize,
    testing::Values(SizeCase{"Large", 100 * Zone, Zone}, SizeCase{"Small", 150 * MiB, MiB},
                    SizeCase{"Tiny", 100 * 1024, 4096}, SizeCase{"Unknown", -1, Zone}),
    [](const testing::TestParamInfo<SizeCase>& param) { return std::string(param.param.name); });

// The report lists the zones a map draws, with the same bytes and speeds: a run of more zones
// than a map has columns is shown in zones merged two by two.
TEST(RunRecorderZones, TheReportListsTheZonesTheMapDraws) {
    RunRecorder recorder;
    constexpr std::int64_t Zones = MostShownZones + 100;
    started(recorder, Zones * Zone);
    recorder.fileStarted("/media/E/1.XXX");
    for (std::int64_t i = 0; i < Zones; ++i) {
        recorder.measured({RunPhase::Writing, 1, i * Zone, Zone, i % 2 == 0 ? 1.0 : 3.0});
        recorder.measured({RunPhase::Verifying, 1, i * Zone, Zone, 0.5});
    }
    recorder.fileEnded(Zones * Zone);
    const RunResult result;
    ReportedRun run;
    run.driveName = "E: (/media/E)";
    run.recorder = &recorder;
    run.result = &result;
    run.facts = recordedFacts(recorder);
    run.verdict = {VerdictKind::Pass, ExitCode::NoErrors, "all well"};
    const nlohmann::json report = driveReport({'E', "/media/E", "", "vfat", "", {}}, run);
    const nlohmann::json& zones = report.at("zones");
    const ShownZones shown = shownZones(recorder.zones(), recorder.zoneBytes());
    ASSERT_EQ(shown.zoneBytes, 2 * Zone);
    ASSERT_EQ(zones.size(), shown.zones.size());
    ASSERT_EQ(zones.size(), static_cast<std::size_t>(Zones / 2));
    for (std::size_t i = 0; i < zones.size(); ++i) {
        EXPECT_EQ(zones[i].at("offset"), static_cast<std::int64_t>(i) * 2 * Zone);
        EXPECT_EQ(zones[i].at("bytesWritten"), 2 * Zone);
        EXPECT_DOUBLE_EQ(zones[i].at("writeBytesPerSecond").get<double>(), 2.0 * Zone / 4.0);
        EXPECT_DOUBLE_EQ(zones[i].at("readBytesPerSecond").get<double>(), 2.0 * Zone / 1.0);
    }
    EXPECT_EQ(report.at("files")[0].at("path"), "/media/E/1.XXX");
    EXPECT_EQ(report.at("verdictLine"), "PASS E: (/media/E): all well");
}

} // namespace
