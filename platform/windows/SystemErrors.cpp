#include "SystemErrors.h"

#include "ResultCodes.h"
#include "Volume.h"
#include "Wide.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

std::string systemErrorText(int error) {
    char buffer[256] = {};
    if (strerror_s(buffer, sizeof buffer, error) != 0) {
        return "error " + std::to_string(error);
    }
    return buffer;
}

// Result codes are Windows' error numbers; these are the ones the C library has a number for.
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
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ResultCode::NotReady:
        return ENODEV;
    case ResultCode::FileExists:
        return EEXIST;
    case ResultCode::DiskFull:
        return ENOSPC;
    case ResultCode::DeviceIoError:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
        return EIO;
    default:
        return code;
    }
}

// A file made and removed again at once is the only sure test of writing on Windows, where a
// folder's rights and the volume's write protection both decide; a volume that says it is
// read-only is that, whatever the probe would say.
int writeAccessError(const std::string& folder) {
    if (const std::optional<VolumeFacts> volume = volumeFactsOf(volumeRootOf(folder));
        volume && volume->readOnly) {
        return EROFS;
    }
    std::string probe = folder;
    if (!probe.ends_with('\\') && !probe.ends_with('/')) {
        probe += '\\';
    }
    probe += "orvalin-write-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    const HANDLE file = CreateFileW(wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return 0;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS ? 0 : errnoOfResultCode(static_cast<int>(error));
}
