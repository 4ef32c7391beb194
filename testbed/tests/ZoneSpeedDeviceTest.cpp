// Runs on an ext4 volume whose loop device is throttled to a slow stick's pace: the zones the map
// draws and the report lists show that pace, and so does the verdict's average. The throttle lets
// reads through in bursts, a read of a MiB waiting 200 ms and the next passing at once, so a read
// zone of 512 KiB shows half or many times the pace by turns, and writes on a loaded machine at
// times do the same: the median of the write zones must show the pace, and the verdict's averages
// must.
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemFileService.h"
#include "results/RecordedFacts.h"
#include "results/RunRecorder.h"
#include "testbed/ThrottledVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t VolumeBytes = 96 * MiB;
constexpr double WriteBytesPerSecond = 5.0 * MiB;
constexpr double ReadBytesPerSecond = 10.0 * MiB;

struct ThrottleCase {
    const char* name;
    RunKind kind;
};

class ZoneSpeedDeviceTest : public testing::TestWithParam<ThrottleCase> {
protected:
    void SetUp() override {
        try {
            volume_ = std::make_unique<ThrottledVolume>(
                VolumeBytes, static_cast<std::int64_t>(WriteBytesPerSecond),
                static_cast<std::int64_t>(ReadBytesPerSecond));
        } catch (const std::exception& error) {
            GTEST_SKIP() << "no throttled volume here: " << error.what();
        }
        volume_->formatAndMount();
    }

    std::unique_ptr<ThrottledVolume> volume_;
};

// A zone's speeds, in the order of the zones: bytes per second of those with measured bytes.
std::vector<double> speeds(const ShownZones& shown, bool reading) {
    std::vector<double> out;
    for (const ZoneFigures& zone : shown.zones) {
        const std::int64_t bytes = reading ? zone.bytesRead : zone.bytesWritten;
        const double seconds = reading ? zone.readSeconds : zone.writeSeconds;
        if (bytes > 0 && seconds > 0) {
            out.push_back(static_cast<double>(bytes) / seconds);
        }
    }
    return out;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
}

// Prints how the zones lie against the pace; their median must show it where medianShows.
void expectThePace(const std::vector<double>& zones, double pace, double average, const char* what,
                   bool medianShows) {
    ASSERT_FALSE(zones.empty()) << what;
    const double median = percentile(zones, 0.5);
    std::printf("%s of %zu zones against the throttle: 10th percentile %.2f, median %.2f, 90th "
                "percentile %.2f; the verdict's average %.2f\n",
                what, zones.size(), percentile(zones, 0.1) / pace, median / pace,
                percentile(zones, 0.9) / pace, average / pace);
    EXPECT_NEAR(average / pace, 1, 0.1) << what;
    if (medianShows) {
        EXPECT_NEAR(median / pace, 1, 0.1) << what;
    }
}

TEST_P(ZoneSpeedDeviceTest, TheZonesAndTheVerdictShowTheThrottle) {
    RecordingWindow window;
    SystemFileService files(volume_->table());
    TestRunner runner(window, files, [] { return std::string("1:08:05 PM"); });
    RunRecorder recorder;
    runner.setProgress(&recorder);
    runner.start(GetParam().kind);

    const RunFacts facts = recordedFacts(recorder);
    const ShownZones shown = shownZones(recorder.zones(), recorder.zoneBytes());
    expectThePace(speeds(shown, false), WriteBytesPerSecond,
                  static_cast<double>(facts.bytesTested) / facts.writeSeconds, "write", true);
    expectThePace(speeds(shown, true), ReadBytesPerSecond,
                  static_cast<double>(facts.bytesVerified) / facts.readSeconds, "read-back", false);
}

INSTANTIATE_TEST_SUITE_P(Runs, ZoneSpeedDeviceTest,
                         testing::Values(ThrottleCase{"Plain", RunKind::Plain},
                                         ThrottleCase{"Capacity", RunKind::Capacity}),
                         [](const testing::TestParamInfo<ThrottleCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
