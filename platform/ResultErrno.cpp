/*
 * Maps result codes to the nearest errno: drive-level failures, both ResultCode's and Windows' own
 * numbers, collapse into EIO.
 */
#include "SystemErrors.h"
#include "engine/ResultCodes.h"

#include <cerrno>

namespace {

// Windows' own numbers for failures its drives report; the POSIX layer names them otherwise.
constexpr int WriteProtect = 19;
constexpr int BadCrc = 23;
constexpr int SectorNotFound = 27;
constexpr int GeneralFailure = 31;

} // namespace

// Each case value must be distinct for the switch to compile, so the Windows numbers cannot
// coincide with the ResultCode values listed.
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
    case WriteProtect:
        return EROFS;
    case ResultCode::NotReady:
        return ENODEV;
    case ResultCode::FileExists:
        return EEXIST;
    case ResultCode::DiskFull:
        return ENOSPC;
    case ResultCode::DeviceIoError:
    case BadCrc:
    case SectorNotFound:
    case GeneralFailure:
        return EIO;
    // Unlisted codes come back unchanged, so an errno value passed in keeps its meaning.
    default:
        return code;
    }
}
