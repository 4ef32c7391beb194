/*
 * Tests resultCodeFromErrno in two ways. A parameterized table pairs errno values with the result
 * code the log and error box should show, and unlisted values are expected back as their own
 * number. A sweep over every errno from 1 to 4095 then checks that DiskFull and FileExists come
 * only from their own errno values, and that ShortRead and ShortWrite never come from any of them.
 */
#include "platform/posix/ErrnoMap.h"

#include "engine/ResultCodes.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// One table row: the errno handed in and the code expected back, which for a pass-through row is
// the errno itself.
struct ErrnoCase {
    int error;
    int code;
};

class ErrnoMapTest : public testing::TestWithParam<ErrnoCase> {};

// The errno is streamed into the failure message so a failing row can be told apart from the
// others.
TEST_P(ErrnoMapTest, MapsToTheCodeTheLogAndErrorBoxShow) {
    EXPECT_EQ(resultCodeFromErrno(GetParam().error), GetParam().code)
        << "errno " << GetParam().error;
}

// Zero counts as no error and gives Success; several errno values share one code, as ENOENT and
// ENOTDIR both give FileNotFound.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMapTest,
    testing::Values(
        ErrnoCase{0, ResultCode::Success}, ErrnoCase{ENOSPC, ResultCode::DiskFull},
        ErrnoCase{EDQUOT, ResultCode::DiskFull}, ErrnoCase{EACCES, ResultCode::AccessDenied},
        ErrnoCase{EPERM, ResultCode::AccessDenied}, ErrnoCase{EROFS, ResultCode::AccessDenied},
        ErrnoCase{ENOENT, ResultCode::FileNotFound}, ErrnoCase{ENOTDIR, ResultCode::FileNotFound},
        ErrnoCase{ENAMETOOLONG, ResultCode::InvalidFilename},
        ErrnoCase{EINVAL, ResultCode::InvalidFilename},
        ErrnoCase{EILSEQ, ResultCode::InvalidFilename},
        ErrnoCase{EMFILE, ResultCode::TooManyOpenFiles},
        ErrnoCase{ENFILE, ResultCode::TooManyOpenFiles}, ErrnoCase{EEXIST, ResultCode::FileExists},
        ErrnoCase{EIO, ResultCode::DeviceIoError}, ErrnoCase{ENXIO, ResultCode::NotReady},
        ErrnoCase{ENODEV, ResultCode::NotReady}, ErrnoCase{ENOMEDIUM, ResultCode::NotReady},
        ErrnoCase{ENOTCONN, ResultCode::NotReady}, ErrnoCase{ECONNABORTED, ResultCode::NotReady},
        ErrnoCase{ESHUTDOWN, ResultCode::NotReady}, ErrnoCase{ENETDOWN, ResultCode::NotReady},
        ErrnoCase{ENETUNREACH, ResultCode::NotReady}, ErrnoCase{EHOSTDOWN, ResultCode::NotReady},
        ErrnoCase{EHOSTUNREACH, ResultCode::NotReady}, ErrnoCase{EISDIR, ResultCode::AccessDenied},
        // Anything else is shown as the system's own number.
        ErrnoCase{EBUSY, EBUSY}, ErrnoCase{EFBIG, EFBIG}, ErrnoCase{EBADF, EBADF}));

// Linux numbers some network errors 100, 101 and 112, and another 80; passed through they would
// pass for a short read, a short write, a full disk (which ends a run silently) or a taken name.
TEST(ErrnoMap, OnlyTheirOwnErrorsGiveTheCodesTheRunActsOn) {
    // Zero is left out because the table already pins it to Success; every other value up to 4095
    // is checked, whether or not the platform defines it.
    for (int error = 1; error < 4096; ++error) {
        const int code = resultCodeFromErrno(error);
        // A pass-through number equal to DiskFull's value would trip this check, which is how the
        // clash the comment above warns of shows up.
        if (code == ResultCode::DiskFull) {
            EXPECT_TRUE(error == ENOSPC || error == EDQUOT) << "errno " << error;
        }
        if (code == ResultCode::FileExists) {
            EXPECT_EQ(error, EEXIST);
        }
        // These codes may come from no errno at all, so a system number that happens to equal
        // either one fails here.
        EXPECT_NE(code, ResultCode::ShortRead) << "errno " << error;
        EXPECT_NE(code, ResultCode::ShortWrite) << "errno " << error;
    }
}

} // namespace
