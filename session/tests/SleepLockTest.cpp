/*
 * Runs a DriveSession to each of five ends against a fake device and window, with a fake login
 * manager taking the sleep-lock requests, and checks that exactly one lock was held while the run
 * went on and none after it. The window's event hook samples the manager's held-lock count on
 * every pass, so the highest count seen during the run can be compared with one. Each case is
 * skipped where the fake manager cannot be used.
 */
#include "engine/RunSettings.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/RecordingWindow.h"
#include "session/DriveSession.h"
#include "testbed/FakeLoginManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The device's size in blocks; DriveGone's block 900 lies inside it.
constexpr std::int64_t Blocks = 2000;

struct EndCase {
    const char* name;
    RunKind kind;
    // Readies the device or the window for the way the run is to end.
    void (*setup)(FakeDevice& device, RecordingWindow& window);
    VerdictKind verdict;
};

// Lets gtest name a failing case by its name rather than printing its bytes.
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class SleepLockTest : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        if (const std::string why = FakeLoginManager::unavailableReason(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
};

// The machine is kept awake from the run's start to its end, however it ends, and asked for what
// the lock is for by name.
TEST_P(SleepLockTest, TheLockIsHeldDuringTheRunAndReleasedAfterIt) {
    FakeLoginManager& manager = FakeLoginManager::instance();
    // Requests from earlier cases stay with the shared manager, so only those beyond this count
    // belong to this run.
    const std::size_t asked = manager.requests().size();
    FakeDevice device(Blocks * BlockBytes);
    RecordingWindow window;
    GetParam().setup(device, window);
    int mostHeld = 0;
    // Keeps the case's own hook, such as Abort's, and calls it after sampling, so both act on
    // every pass.
    const auto onEvents = window.onProcessEvents;
    window.onProcessEvents = [&] {
        mostHeld = std::max(mostHeld, manager.locksHeld());
        if (onEvents) {
            onEvents();
        }
    };
    DriveSessionSetup setup;
    setup.letter = 'E';
    setup.name = "E: (/media/E)";
    setup.files = &device;
    setup.window = &window;
    // An Abort click is the window's to tell, as the window's own session does.
    setup.windowFacts = [&window](RunFacts& facts) { facts.stoppedInWindow = window.stop; };
    setup.timeText = [] { return std::string("09:04:05"); };
    setup.request.kind = GetParam().kind;
    std::string whyAsleep;
    // Stays empty only when the lock was granted.
    setup.mayFallAsleep = [&whyAsleep](std::string_view why) { whyAsleep = why; };
    DriveSession session(std::move(setup));
    session.run();

    EXPECT_EQ(session.verdict().kind, GetParam().verdict);
    EXPECT_EQ(whyAsleep, "");
    // One means a lock was held at some pass and never two at once.
    EXPECT_EQ(mostHeld, 1) << "held while the run went on";
    EXPECT_EQ(manager.locksHeld(), 0) << "released once it ended";
    const std::vector<FakeLoginManager::Request> requests = manager.requests();
    ASSERT_EQ(requests.size(), asked + 1);
    EXPECT_EQ(requests.back().what, "sleep:idle");
    EXPECT_EQ(requests.back().who, "Orvalin");
    EXPECT_EQ(requests.back().why, "Orvalin tests E: (/media/E)");
    EXPECT_EQ(requests.back().mode, "block");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SleepLockTest,
    testing::Values(
        EndCase{"Pass", RunKind::Plain, [](FakeDevice&, RecordingWindow&) {}, VerdictKind::Pass},
        EndCase{"Fail", RunKind::Plain,
                [](FakeDevice& device, RecordingWindow&) { device.mediumLosesWrites = {700}; },
                VerdictKind::Fail},
        EndCase{"Abort", RunKind::Capacity,
                [](FakeDevice&, RecordingWindow& window) {
                    // Asks the run to stop once more than three event passes have gone.
                    window.onProcessEvents = [&window] { window.stop = window.eventPasses > 3; };
                },
                VerdictKind::Stopped},
        EndCase{"DriveGone", RunKind::Plain,
                [](FakeDevice& device, RecordingWindow&) { device.goneAtBlock = 900; },
                VerdictKind::NotTested},
        EndCase{"CloseFails", RunKind::Plain,
                [](FakeDevice& device, RecordingWindow&) { device.closeCode = 5; },
                VerdictKind::NotTested}),
    [](const testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

} // namespace
