#include "DeviceTest.h"
#include "VolumeRun.h"
#include "testbed/Devices.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sys/mount.h>

using testing::IsEmpty;

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t VolumeBytes = 16 * 1024 * 1024;
constexpr std::int64_t GoesAt = 2000;

enum class Going {
    DaemonKilled,      // the device stops answering; the file system stays mounted
    KilledAndDetached, // ... and the desktop detaches the volume from its path
    TurnedReadOnly,    // the file system meets an error and turns itself read-only
};

struct GoneCase {
    const char* name;
    Going going;
    unsigned long mountFlags;
};

void PrintTo(const GoneCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename());
    }
    return names;
}

class DeviceGoneTest : public DeviceTest, public testing::WithParamInterface<GoneCase> {};

// Without a limit per file the run would go on testing the cache until Abort: only noticing that
// the drive went can end it.
TEST_P(DeviceGoneTest, TheRunEndsSoonWithItsSummaryAndLeavesNothingElsewhere) {
    const GoneCase& c = GetParam();
    const auto volume = makeVolume([&c](const std::string&) {
        DeviceSetup setup = ramDisk(VolumeBytes);
        setup.mountFlags = c.mountFlags;
        setup.mountOptions = "errors=remount-ro";
        return setup;
    });
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);
    std::size_t linesBefore = 0;
    std::chrono::steady_clock::time_point went{};
    run.window.onProcessEvents = [&] {
        if (went == std::chrono::steady_clock::time_point{} &&
            blockShown(run.window.status1, "Testing block ") >= GoesAt) {
            went = std::chrono::steady_clock::now();
            linesBefore = run.window.log.size();
            if (c.going == Going::TurnedReadOnly) {
                volume->failFileSystem();
            } else {
                volume->pullOut();
            }
            if (c.going == Going::KilledAndDetached) {
                ASSERT_TRUE(volume->detach());
            }
        }
    };

    run.run(30s);

    ASSERT_FALSE(run.hung);
    ASSERT_FALSE(run.exceptionCode.has_value()) << "I/O exception " << *run.exceptionCode;
    ASSERT_NE(went, std::chrono::steady_clock::time_point{}) << "the drive never went";
    // How soon it ended is for the record; a run that kept going shows in the lines below.
    RecordProperty(
        "millisecondsAfterTheDriveWent",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(run.returned - went).count()));
    const std::vector<std::string>& log = run.window.log;
    ASSERT_GE(log.size(), linesBefore + 5);
    // After the drive went: a few error lines, then the file's and the run's closing lines.
    EXPECT_LE(log.size() - linesBefore - 5, 10U) << log[linesBefore];
    EXPECT_EQ(linesStartingWith(log, "Testing ").size(), 1U);
    EXPECT_FALSE(linesStartingWith(log, "IO Error at Block ").empty());
    const std::string tested = log.back();
    EXPECT_EQ(log[log.size() - 5], tested);
    const std::int64_t bytes = std::stoll([&tested] {
        std::string digits;
        std::copy_if(tested.begin(), tested.end(), std::back_inserter(digits), ::isdigit);
        return digits;
    }());
    EXPECT_GE(bytes, GoesAt * 512);
    EXPECT_LE(bytes, VolumeBytes);
    EXPECT_EQ(log[log.size() - 3], "Finished Testing");
    EXPECT_FALSE(run.window.abortEnabled);

    volume->detach();
    EXPECT_THAT(folderEntries(volume->mountPath()), IsEmpty())
        << "the folder below the volume must stay clean";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGoneTest,
    testing::Values(GoneCase{"DaemonKilled", Going::DaemonKilled, 0},
                    GoneCase{"DaemonKilledAndDetached", Going::KilledAndDetached, 0},
                    GoneCase{"TurnedReadOnly", Going::TurnedReadOnly, 0},
                    GoneCase{"WritingThroughDaemonKilled", Going::DaemonKilled, MS_SYNCHRONOUS}),
    [](const testing::TestParamInfo<GoneCase>& param) { return std::string(param.param.name); });

} // namespace
