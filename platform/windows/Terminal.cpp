#include "Terminal.h"

#include "Wide.h"

#include <windows.h>

#include <io.h>

namespace {

HANDLE consoleOf(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// The progress lines move the cursor with VT sequences, which consoles since Windows 10 take
// once asked to.
void takeSequences(HANDLE console) {
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode)) {
        SetConsoleMode(console,
                       mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool writeConsole(HANDLE console, std::string_view text) {
    takeSequences(console);
    std::wstring rest = wide(text);
    std::wstring_view left(rest);
    while (!left.empty()) {
        DWORD written = 0;
        if (!WriteConsoleW(console, left.data(), static_cast<DWORD>(left.size()), &written,
                           nullptr) ||
            written == 0) {
            return false;
        }
        left.remove_prefix(written);
    }
    return true;
}

} // namespace

void useUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

// A console, not the NUL device, which _isatty also calls a character device.
bool isTerminal(int fd) {
    return consoleOf(fd) != nullptr;
}

int terminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE console = consoleOf(fd);
    if (console == nullptr || !GetConsoleScreenBufferInfo(console, &info)) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// A console gets UTF-16, so that labels and paths show whatever the code page.
bool writeAll(int fd, std::string_view text) {
    if (const HANDLE console = consoleOf(fd)) {
        return writeConsole(console, text);
    }
    while (!text.empty()) {
        const int written = _write(fd, text.data(), static_cast<unsigned int>(text.size()));
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool sameTarget(int fd, int otherFd) {
    const auto one = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const auto other = reinterpret_cast<HANDLE>(_get_osfhandle(otherFd));
    BY_HANDLE_FILE_INFORMATION oneInfo{};
    BY_HANDLE_FILE_INFORMATION otherInfo{};
    if (GetFileInformationByHandle(one, &oneInfo) &&
        GetFileInformationByHandle(other, &otherInfo)) {
        return oneInfo.dwVolumeSerialNumber == otherInfo.dwVolumeSerialNumber &&
               oneInfo.nFileIndexHigh == otherInfo.nFileIndexHigh &&
               oneInfo.nFileIndexLow == otherInfo.nFileIndexLow;
    }
    // Consoles have no file index: two handles on the console are the same target.
    return consoleOf(fd) != nullptr && consoleOf(otherFd) != nullptr;
}
