#include "Win32Errors.h"

#include "engine/ResultCodes.h"

int resultCodeFromWin32Error(unsigned long error) {
    switch (error) {
    case 0: // a failure the system gave no reason for
        return ResultCode::DeviceIoError;
    case 39: // ERROR_HANDLE_DISK_FULL
        return ResultCode::DiskFull;
    case 183: // ERROR_ALREADY_EXISTS
        return ResultCode::FileExists;
    case 55:   // ERROR_DEV_NOT_EXIST
    case 433:  // ERROR_NO_SUCH_DEVICE
    case 1006: // ERROR_FILE_INVALID: the volume under an open file was dismounted
    case 1167: // ERROR_DEVICE_NOT_CONNECTED
        return ResultCode::NotReady;
    case 38: // ERROR_HANDLE_EOF
        return ResultCode::ShortRead;
    case ResultCode::ShortRead:
    case ResultCode::ShortWrite:
    case ResultCode::InvalidNumericInput:
        return ResultCode::DeviceIoError;
    default:
        return static_cast<int>(error);
    }
}
