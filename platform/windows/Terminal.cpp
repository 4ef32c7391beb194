#include "platform/Terminal.h"

#include "Wide.h"
#include "platform/windows/portable/TerminalSequences.h"

#include <windows.h>

#include <io.h>

namespace {

HANDLE consoleOf(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// The progress lines move the cursor with VT sequences, which consoles since Windows 10 take
// once asked to; false when the console refuses them.
bool takesSequences(HANDLE console) {
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) &&
           ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
            SetConsoleMode(console,
                           mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}

bool writeText(HANDLE console, std::string_view text) {
    const std::wstring utf16 = wide(text);
    std::wstring_view left(utf16);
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

// Blanks from the cursor on: to the line's end, or to the end of the screen buffer.
void clearFromCursor(HANDLE console, bool wholeScreen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) {
        return;
    }
    const auto width = static_cast<DWORD>(info.dwSize.X);
    DWORD cells = width - static_cast<DWORD>(info.dwCursorPosition.X);
    if (wholeScreen) {
        cells += width * static_cast<DWORD>(info.dwSize.Y - info.dwCursorPosition.Y - 1);
    }
    DWORD done = 0;
    FillConsoleOutputCharacterW(console, L' ', cells, info.dwCursorPosition, &done);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, info.dwCursorPosition, &done);
}

void moveUp(HANDLE console, int lines) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(console, &info)) {
        COORD to = info.dwCursorPosition;
        to.Y = static_cast<SHORT>(to.Y > lines ? to.Y - lines : 0);
        SetConsoleCursorPosition(console, to);
    }
}

// A console without VT sequences gets them as calls: the progress lines are redrawn the plain way.
bool writeByCalls(HANDLE console, std::string_view text) {
    for (const TerminalPiece& piece : splitTerminalSequences(text)) {
        switch (piece.kind) {
        case TerminalPiece::Kind::Text:
            if (!writeText(console, piece.text)) {
                return false;
            }
            break;
        case TerminalPiece::Kind::CursorUp:
            moveUp(console, piece.lines);
            break;
        case TerminalPiece::Kind::ClearToLineEnd:
        case TerminalPiece::Kind::ClearToScreenEnd:
            clearFromCursor(console, piece.kind == TerminalPiece::Kind::ClearToScreenEnd);
            break;
        }
    }
    return true;
}

bool writeConsole(HANDLE console, std::string_view text) {
    return takesSequences(console) ? writeText(console, text) : writeByCalls(console, text);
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
