// orvalin-cli --capacity on faulty devices: what a user sees of a fake, and Ctrl-C / SIGTERM in
// both phases.
#include "CliProcess.h"
#include "testbed/Devices.h"
#include "testbed/FaultyVolume.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Bytes in a mebibyte, so 16 * MiB is 16,777,216, the real capacity the first test expects to see
// logged.
constexpr std::int64_t MiB = 1024 * 1024;

class CapacityCli : public testing::Test {
protected:
    // Skips every test of this fixture, and of CapacityStop which derives from it, when faulty
    // volumes cannot be made here. The reason is shown in the skip.
    void SetUp() override {
        const std::string reason = FaultyVolume::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

// A stick sold as 64 MiB over 16 MiB of flash, with the exFAT sticks ship with.
TEST_F(CapacityCli, AWrappingFakeFailsWithItsRealCapacity) {
    FaultyVolume volume([](const std::string& scratch) {
        DeviceSetup setup = wrappingDisk(scratch, 16 * MiB, 4);
        setup.formatOptions.clear();
        setup.fileSystem = "exfat";
        return setup;
    });
    CliProcess cli({"--capacity", volume.mountPath()});
    // The run must end with code 1 within two minutes; on a mismatch the standard error is printed
    // to show why.
    EXPECT_EQ(cli.finish(std::chrono::seconds(120)), 1) << cli.err();

    const std::vector<std::string> log = cli.outLines();
    // Fewer lines would mean the output was cut short; log.end()[-2] below also needs at least two
    // lines.
    ASSERT_GE(log.size(), 9U) << cli.out();
    EXPECT_THAT(log.front(), StartsWith("Testing \"" + volume.mountPath() + "/"));
    EXPECT_THAT(log, testing::Contains(testing::AllOf(
                         StartsWith("Error in blocks "),
                         HasSubstr(": overwritten, they hold the data of blocks "))));
    // The last two lines are the capacity summary: the bytes lost, then the measured capacity with
    // thousands separators.
    EXPECT_EQ(log.back(), "Real capacity as measured: 16,777,216 bytes");
    EXPECT_THAT(log.end()[-2], testing::EndsWith(" bytes lost"));
    EXPECT_THAT(cli.err(), StartsWith("FAIL "));
}

// One stop case: which signal is sent, and whether it waits for the read-back phase.
struct StopCase {
    const char* name;
    int signal;
    bool afterWriting; // once the last file's "bytes tested" line is out
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class CapacityStop : public CapacityCli, public testing::WithParamInterface<StopCase> {};

// A slow device, so that either phase is still going when the signal comes.
TEST_P(CapacityStop, ASignalEndsEitherPhaseWithTheClosingLines) {
    const StopCase& c = GetParam();
    FaultyVolume volume([](const std::string&) {
        return ramDisk(32 * MiB, {"delay-write=10ms", "delay-read=20ms"});
    });
    CliProcess cli({"--capacity", volume.mountPath()});
    ASSERT_TRUE(cli.waitForLine("Testing ", std::chrono::seconds(20))) << cli.err();
    // Polls for up to two minutes until the first ' bytes tested' line appears, so the signal
    // lands while reading back.
    if (c.afterWriting) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (cli.out().find(" bytes tested\n") == std::string::npos &&
               std::chrono::steady_clock::now() < limit) {
            // Lines are split without their line ends, so no line starts with "\n". This never
            // matches and only reads output for 50 ms or until the program ends.
            cli.waitForLine("\n", std::chrono::milliseconds(50));
        }
        ASSERT_NE(cli.out().find(" bytes tested\n"), std::string::npos) << cli.err();
    }
    // A short pause so the phase is under way when the signal arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto signalled = std::chrono::steady_clock::now();
    cli.signal(c.signal);
    // A stopped run must exit with 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM on
    // Linux.
    EXPECT_EQ(cli.finish(std::chrono::seconds(30)), 128 + c.signal) << cli.err();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    // The time from signal to exit goes into gtest's recorded properties rather than being
    // checked.
    RecordProperty("SecondsToEnd", std::to_string(seconds));

    const std::vector<std::string> log = cli.outLines();
    ASSERT_GE(log.size(), 4U) << cli.out();
    // Even when stopped, the log closes with "Finished Testing" and an error count, followed by
    // one line more.
    EXPECT_EQ(log.end()[-3], "Finished Testing");
    EXPECT_EQ(log.end()[-2], "0 errors");
    EXPECT_THAT(cli.err(), StartsWith("STOPPED "));
}

INSTANTIATE_TEST_SUITE_P(Phases, CapacityStop,
                         testing::Values(StopCase{"CtrlCWhileWriting", SIGINT, false},
                                         StopCase{"SigtermWhileReadingBack", SIGTERM, true}),
                         [](const testing::TestParamInfo<StopCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
