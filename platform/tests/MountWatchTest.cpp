#include "platform/MountWatch.h"
#include "ScratchVolume.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/mount.h>
#include <thread>

namespace {

// Other programs may mount at any time, so "nothing changed" is awaited rather than expected
// at once: a watch that always says "changed" never gets there.
bool settles(MountWatch& watch) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (watch.changed()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST(MountWatchTest, SeesAVolumeMountedAndUnmountedOnce) {
    MountWatch watch;
    ASSERT_TRUE(settles(watch));
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> stick = ScratchVolume::mount({}, whyNot);
    if (!stick) {
        GTEST_SKIP() << "no scratch volume: " << whyNot;
    }
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(settles(watch));

    ASSERT_EQ(::umount2(stick->mountPath().c_str(), 0), 0);
    EXPECT_TRUE(watch.changed());
    EXPECT_TRUE(settles(watch));
}

} // namespace
