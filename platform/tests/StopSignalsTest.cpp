/*
 * Each test runs in a forked child process through a death test, because signal handling belongs
 * to the whole process. The first test installs the stop signals, raises SIGTERM and SIGINT twice
 * each, and expects the process to survive with SIGTERM kept as the recorded signal. The second
 * expects a thread from threadWithoutStopSignals to block both signals while the caller does not.
 * Each child reports its result only through exit code 0 or 1.
 */
#include "platform/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <pthread.h>

namespace {

// In a child process of its own, since the signals' handling is the whole process's.
TEST(StopSignalsDeathTest, AreRecordedEveryTimeAndTheFirstIsKept) {
    // The child exits 0 only if nothing was recorded before the raises and SIGTERM, raised first,
    // is still what is reported after the later SIGINTs. Surviving all four raises shows the
    // handlers stay in place.
    EXPECT_EXIT(
        {
            installStopSignals();
            const int before = receivedStopSignal();
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::exit(before == 0 && receivedStopSignal() == SIGTERM ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StopSignalsDeathTest, NeverReachAThreadStartedWithoutThem) {
    // Passing a null new set to pthread_sigmask only reads the current mask. The probe reads its
    // own mask, and the main thread reads its own after join, so both are compared in one exit
    // code.
    EXPECT_EXIT(
        {
            installStopSignals();
            sigset_t blocked;
            std::thread probe = threadWithoutStopSignals(
                [&blocked] { pthread_sigmask(SIG_BLOCK, nullptr, &blocked); });
            probe.join();
            sigset_t mine;
            pthread_sigmask(SIG_BLOCK, nullptr, &mine);
            const bool apart = sigismember(&blocked, SIGINT) == 1 &&
                               sigismember(&blocked, SIGTERM) == 1 &&
                               sigismember(&mine, SIGINT) == 0;
            std::exit(apart ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
