#include "ScratchVolume.h"
#include "StoppedDaemon.h"
#include "platform/DriveTable.h"
#include "platform/posix/MountCalls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Waits until calls has no call pending on mountPath, so that the calls outlive their workers.
bool becomesIdle(MountCalls& calls, const std::string& mountPath) {
    const auto until = Clock::now() + 5s;
    while (calls.busy(mountPath)) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(MountCalls, AMountThatDoesNotAnswerHoldsOneCallUntilItAnswers) {
    MountCalls calls;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto start = Clock::now();
    EXPECT_FALSE(calls.ask<int>("/stuck", start + 200ms, [released] {
        released.wait();
        return 1;
    }));
    EXPECT_GE(Clock::now() - start, 200ms);
    EXPECT_LT(Clock::now() - start, 1s);

    // Asked again while the first call still waits: no second call, and no wait.
    bool calledAgain = false;
    const auto again = Clock::now();
    EXPECT_FALSE(calls.ask<int>("/stuck", again + 1s, [&calledAgain] {
        calledAgain = true;
        return 2;
    }));
    EXPECT_LT(Clock::now() - again, 100ms);
    EXPECT_FALSE(calledAgain);
    // Another mount is not held up by it.
    EXPECT_EQ(calls.ask<int>("/other", Clock::now() + 1s, [] { return 3; }), 3);

    release.set_value();
    ASSERT_TRUE(becomesIdle(calls, "/stuck"));
    EXPECT_EQ(calls.ask<int>("/stuck", Clock::now() + 1s, [] { return 4; }), 4);
}

// A FUSE volume whose daemon is stopped stands for any mount that does not answer (a hard NFS
// mount whose server has gone): reading the table must not wait on it, time after time.
TEST(StuckMount, DriveTableListsAMountThatDoesNotAnswerWithoutWaitingOnIt) {
    std::string whyNot;
    const auto healthy = ScratchVolume::mount({}, whyNot);
    const auto stuck =
        healthy
            ? ScratchVolume::mount({ScratchVolume::Kind::Exfat, 8 * 1024 * 1024, false, {}}, whyNot)
            : nullptr;
    if (!stuck) {
        GTEST_SKIP() << "no scratch volumes: " << whyNot;
    }
    StoppedDaemon stopped(stuck->fuseDaemonPid());
    ASSERT_TRUE(stopped.stopped());

    // The first read gives the mount its second to answer; the next one does not wait on it again.
    for (const auto bound : {2000ms, 1000ms}) {
        const auto start = Clock::now();
        const DriveTable table = DriveTable::readSystem();
        EXPECT_LT(Clock::now() - start, bound);
        const Drive* drive = table.findByMountPath(stuck->mountPath());
        ASSERT_NE(drive, nullptr);
        EXPECT_FALSE(drive->answering);
        const Drive* other = table.findByMountPath(healthy->mountPath());
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->answering);
    }

    stopped.resume();
    ASSERT_TRUE(becomesIdle(MountCalls::shared(), stuck->mountPath()));
    const DriveTable table = DriveTable::readSystem();
    const Drive* drive = table.findByMountPath(stuck->mountPath());
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->answering);
}

} // namespace
