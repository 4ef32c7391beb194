/*
 * Answers path and folder questions from the system: the Windows folder, the serial of the volume
 * holding a path, and the user's home folder from USERPROFILE.
 */
#include "platform/PathDevice.h"

#include "Volume.h"
#include "Wide.h"

#include <windows.h>

namespace {

std::string environmentValue(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    // 0 means the variable is not set, and the result is empty.
    if (needed == 0) {
        return {};
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    // On success the length leaves out the terminator. A length at or above needed means the value
    // grew between the calls, so the result is empty.
    value.resize(length < needed ? length : 0);
    return narrow(value);
}

} // namespace

std::string systemFolder() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    // Falls back on "C:\Windows" when the call fails or the path does not fit.
    return length > 0 && length <= MAX_PATH ? narrow(folder) : std::string("C:\\Windows");
}

std::optional<std::uint64_t> deviceIdOf(const std::string& path) {
    // The serial of the volume that holds path stands for its device id.
    const std::optional<VolumeFacts> volume = volumeFactsOf(volumeRootOf(path));
    if (!volume) {
        return std::nullopt;
    }
    return volume->serial;
}

std::string homeFolder() {
    return environmentValue(L"USERPROFILE");
}
