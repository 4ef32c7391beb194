#include "SystemErrors.h"

#include "ResultCodes.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::string systemErrorText(int error) {
    char buffer[256];
    // The GNU variant gives a pointer that may or may not be the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

int errnoOfResultCode(int code) {
    switch (code) {
    case ResultCode::FileNotFound:
        return ENOENT;
    case ResultCode::InvalidFilename:
        return EINVAL;
    case ResultCode::TooManyOpenFiles:
        return EMFILE;
    case ResultCode::AccessDenied:
        return EACCES;
    case ResultCode::NotReady:
        return ENODEV;
    case ResultCode::FileExists:
        return EEXIST;
    case ResultCode::DiskFull:
        return ENOSPC;
    case ResultCode::DeviceIoError:
        return EIO;
    default:
        return code;
    }
}

int writeAccessError(const std::string& folder) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        return 0;
    }
    return errno;
}
