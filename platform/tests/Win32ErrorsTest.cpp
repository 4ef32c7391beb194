#include "platform/windows/portable/Win32Errors.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

namespace {

struct ErrorCase {
    unsigned long error;
    int code;
};

class Win32ErrorMap : public testing::TestWithParam<ErrorCase> {};

TEST_P(Win32ErrorMap, GivesTheCodeTheRunActsOn) {
    EXPECT_EQ(resultCodeFromWin32Error(GetParam().error), GetParam().code)
        << "error " << GetParam().error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Win32ErrorMap,
    testing::Values(
        // Windows' own numbers are the codes.
        ErrorCase{112, ResultCode::DiskFull}, ErrorCase{5, ResultCode::AccessDenied},
        ErrorCase{80, ResultCode::FileExists}, ErrorCase{21, ResultCode::NotReady},
        ErrorCase{1117, ResultCode::DeviceIoError}, ErrorCase{19, 19}, ErrorCase{23, 23},
        // The same meaning in other words.
        ErrorCase{39, ResultCode::DiskFull}, ErrorCase{183, ResultCode::FileExists},
        ErrorCase{1167, ResultCode::NotReady}, ErrorCase{433, ResultCode::NotReady},
        ErrorCase{55, ResultCode::NotReady}, ErrorCase{1006, ResultCode::NotReady},
        ErrorCase{38, ResultCode::ShortRead},
        // A failure without a reason is no success, and Windows' own 100 and 101 (semaphore
        // errors) must not pass for a short read or write.
        ErrorCase{0, ResultCode::DeviceIoError}, ErrorCase{100, ResultCode::DeviceIoError},
        ErrorCase{101, ResultCode::DeviceIoError}, ErrorCase{106, ResultCode::DeviceIoError}),
    [](const testing::TestParamInfo<ErrorCase>& param) {
        return "error_" + std::to_string(param.param.error);
    });

} // namespace
