#include "engine/RunFactory.h"
#include "engine/RunSettings.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/RecordingWindow.h"
#include "map/MapSpeeds.h"
#include "results/RunRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t Capacity = 64 * MiB;
constexpr std::int64_t ZoneBytes = 512 * KiB; // a run of 64 MiB has 128 zones
constexpr std::int64_t SlowFrom = 40 * ZoneBytes;
// Two files, so that the second file's bytes are timed where they lie too.
constexpr std::int64_t FileBytes = 48 * MiB;
constexpr double WriteBytesPerSecond = 5e6;
constexpr double ReadBytesPerSecond = 10e6;
constexpr double SlowFactor = 10;

// A drive whose time passes only with the bytes it moves, at its pace for each byte and ten times
// slower over one zone. It writes what it is sent in the order it was sent, one range after the
// other, and a read waits for the writes before it.
struct PacedDrive {
    using Clock = std::chrono::steady_clock;

    PacedDrive() {
        device.onMedium = [this](FakeDevice::Medium event, std::int64_t position,
                                 std::int64_t bytes) {
            switch (event) {
            case FakeDevice::Medium::WritebackStarted:
                busyUntil = std::max(busyUntil, now) + time(position, bytes, WriteBytesPerSecond);
                landsAt[position + bytes] = busyUntil;
                break;
            case FakeDevice::Medium::WritebackWaited:
                now = std::max(now, landsAt.lower_bound(position + bytes)->second);
                break;
            case FakeDevice::Medium::Read:
                now = std::max(now, busyUntil) + time(position, bytes, ReadBytesPerSecond);
                break;
            }
        };
    }

    static Clock::duration time(std::int64_t position, std::int64_t bytes, double pace) {
        const std::int64_t slow = std::max<std::int64_t>(
            0, std::min(position + bytes, SlowFrom + ZoneBytes) - std::max(position, SlowFrom));
        const double seconds =
            (static_cast<double>(bytes - slow) + SlowFactor * static_cast<double>(slow)) / pace;
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    void run(RunKind kind) {
        RunRequest request;
        request.kind = kind;
        request.runId = 0x5eed;
        request.settings.maxBlocksPerFile = FileBytes / BlockBytes;
        makeRun(request, {window, device, [] { return std::string("09:04:05"); }, &recorder,
                          [this] { return now; }})
            ->execute();
    }

    FakeDevice device{Capacity};
    RecordingWindow window;
    RunRecorder recorder;
    Clock::time_point now{};
    Clock::time_point busyUntil{};
    std::map<std::int64_t, Clock::time_point> landsAt; // by the end of each range sent
};

struct ZoneCase {
    const char* name;
    RunKind kind;
    bool reading;
};

class ZoneSpeeds : public testing::TestWithParam<ZoneCase> {};

// The map's bars show the drive's pace in every zone, whatever the run's own pace: the slow
// zone ten times slower, every other at the drive's speed.
TEST_P(ZoneSpeeds, TheMapShowsEachZoneAtTheDrivesPace) {
    PacedDrive drive;
    drive.run(GetParam().kind);
    const RecordedPlaces places = drive.recorder.places();
    ASSERT_EQ(places.zoneBytes, ZoneBytes);
    const std::vector<SpeedBar> bars = speedBars(places, GetParam().reading, MostShownZones);
    ASSERT_EQ(bars.size(), static_cast<std::size_t>(Capacity / ZoneBytes));
    const double pace = GetParam().reading ? ReadBytesPerSecond : WriteBytesPerSecond;
    for (const SpeedBar& bar : bars) {
        if (bar.from == SlowFrom) {
            EXPECT_NEAR(pace / bar.bytesPerSecond, SlowFactor, 2) << "the slow zone";
        } else {
            EXPECT_NEAR(bar.bytesPerSecond / pace, 1, 0.05) << "the zone at " << bar.from;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ZoneSpeeds,
                         testing::Values(ZoneCase{"PlainWrite", RunKind::Plain, false},
                                         ZoneCase{"PlainRead", RunKind::Plain, true},
                                         ZoneCase{"CapacityWrite", RunKind::Capacity, false},
                                         ZoneCase{"CapacityRead", RunKind::Capacity, true}),
                         [](const testing::TestParamInfo<ZoneCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
