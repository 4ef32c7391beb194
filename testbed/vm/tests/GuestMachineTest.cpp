/*
 * Exercises GuestMachine::run end to end with two commands: one that exits with a status, and one
 * that hangs until the time limit.
 */
#include "testbed/vm/GuestMachine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

class GuestMachineTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
    }
};

TEST_F(GuestMachineTest, AFailedCommandGivesBackItsOutputFilesAndStatusOnTheKernelsDrivers) {
    const GuestRun run = GuestMachine::run("echo to out; echo to err >&2\n"
                                           "grep -wo -e vfat -e exfat /proc/filesystems\n"
                                           "echo kept > made-here\n"
                                           "exit 3\n",
                                           120s);

    EXPECT_FALSE(run.timedOut) << run.describe();
    EXPECT_EQ(run.exitStatus, 3) << run.describe();
    // The expected text fixes both the order of the merged streams and the order of grep's
    // matches.
    EXPECT_EQ(run.output, "to out\nto err\nvfat\nexfat\n") << run.describe();
    EXPECT_EQ(run.file("made-here"), "kept\n") << run.describe();
}

TEST_F(GuestMachineTest, AHungGuestIsKilledAtItsLimitAndWhatItPrintedComesBack) {
    // Room for a boot on a busy machine before the command starts.
    constexpr auto Limit = 40s;
    // Preparing first keeps a kernel fetch out of the measured time.
    GuestMachine::prepare();
    const auto start = std::chrono::steady_clock::now();

    const GuestRun run = GuestMachine::run("echo started\nsleep 3600\n", Limit);

    // The ten seconds past the limit allow for stopping QEMU and reading the results back.
    EXPECT_LT(std::chrono::steady_clock::now() - start, Limit + 10s);
    EXPECT_TRUE(run.timedOut) << run.describe();
    // A killed guest writes no status, so none comes back, yet the output printed before the hang
    // still does.
    EXPECT_EQ(run.exitStatus, std::nullopt) << run.describe();
    EXPECT_EQ(run.output, "started\n") << run.describe();
    EXPECT_THAT(run.console, HasSubstr("orvalin-guest: running the command")) << run.describe();
}

} // namespace
