#include "session/DriveChecks.h"

#include <gtest/gtest.h>

namespace {

// The refusal names the system's root folder as the drive shows it, on either system.
TEST(DriveChecksTest, ASystemDriveIsNamedByItsOwnRoot) {
    struct Case {
        std::string mountPath;
        std::uint64_t deviceId;
        std::string reason;
    };
    const SystemFolders folders{7, "/home/ann", 9};
    const std::vector<Case> cases{
        {"/", 3, "it holds the system's root folder /"},
        {"C:\\", 7, "it holds the system's root folder C:\\"},
        {"/home", 9, "it holds your home folder /home/ann"},
        {"E:\\", 4, ""},
    };
    for (const Case& c : cases) {
        Drive drive;
        drive.mountPath = c.mountPath;
        drive.deviceId = c.deviceId;
        EXPECT_EQ(systemDriveReason(drive, folders), c.reason) << c.mountPath;
    }
}

} // namespace
