#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/ResultCodes.h"
#include "engine/tests/TestRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

using testing::ElementsAre;

namespace {

struct GoneCase {
    const char* name;
    int code; // what every operation gives once the drive has gone
};

class DriveGoneTest : public testing::TestWithParam<GoneCase> {
protected:
    FakeDevice device{64 * 1024 * 1024};
    RecordingWindow window;
    TestRunner runner{window, device, [] { return std::string("09:04:05"); }};
};

// Without noticing, the run would log four lines for every block up to the limit per file.
TEST_P(DriveGoneTest, TheFileEndsWithOneLineAndNoFurtherFileIsStarted) {
    device.goneAtBlock = 1024;
    device.goneCode = GetParam().code;
    // Block by block, the drive goes exactly at that block; batches are held to this elsewhere.
    runner.settings().batched = false;
    runner.TestButtonClick();

    EXPECT_THAT(window.log,
                ElementsAre("Testing \"/media/E/09-04-05.XXX\"",
                            "IO Error at Block 1024: " + std::to_string(GetParam().code),
                            "524,288 bytes tested", " ", "Finished Testing", "0 errors",
                            "524,288 bytes tested"));
    EXPECT_EQ(device.files.size(), 1U);
    EXPECT_FALSE(window.stop);
    EXPECT_FALSE(window.abortEnabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, DriveGoneTest,
                         testing::Values(GoneCase{"PulledOut", ResultCode::NotReady},
                                         GoneCase{"TurnedReadOnly", ResultCode::AccessDenied},
                                         GoneCase{"DeviceFails", ResultCode::DeviceIoError}),
                         [](const testing::TestParamInfo<GoneCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
