#include "platform/SystemErrors.h"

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
