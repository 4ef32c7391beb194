/*
 * Checks lockByName within one process: a second claim on the same name is refused and names this
 * process as holder until the first hold is reset, and different names do not collide.
 */
#include "platform/DriveLocks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The process id in the name keeps parallel test runs apart.
std::string uniqueName(const char* what) {
    return std::string("orvalin-test-") + what + "-" + std::to_string(currentProcessId()) + ".lock";
}

TEST(DriveLocksTest, ASecondClaimInThisProcessIsRefusedNamingItUntilTheFirstIsReleased) {
    const std::string name = uniqueName("same-process");
    DriveClaim first = lockByName(name);
    ASSERT_TRUE(first.hold);
    const DriveClaim second = lockByName(name);
    EXPECT_FALSE(second.hold);
    EXPECT_EQ(second.holder, currentProcessId());
    first.hold.reset();
    EXPECT_TRUE(lockByName(name).hold);
}

TEST(DriveLocksTest, OtherDrivesAreNotHeld) {
    const DriveClaim first = lockByName(uniqueName("one"));
    const DriveClaim second = lockByName(uniqueName("two"));
    EXPECT_TRUE(first.hold);
    EXPECT_TRUE(second.hold);
}

} // namespace
