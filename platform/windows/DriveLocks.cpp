#include "platform/DriveLocks.h"

#include "Wide.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// An open lock file no other process may open for writing, closed when destroyed.
class FileHold : public DriveHold {
public:
    explicit FileHold(HANDLE file) : file_(file) {}
    ~FileHold() override { CloseHandle(file_); }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

private:
    HANDLE file_;
};

std::wstring lockFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(buffer, length);
}

std::int64_t readHolder(const std::wstring& path) {
    // The holder's share mode lets others read while it writes.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char text[32] = {};
    DWORD read = 0;
    const bool ok = ReadFile(file, text, sizeof text - 1, &read, nullptr) != 0;
    CloseHandle(file);
    return ok ? std::strtoll(text, nullptr, 10) : 0;
}

void writeHolder(HANDLE file) {
    const std::string text = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    if (SetEndOfFile(file) != 0) {
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
}

} // namespace

std::int64_t currentProcessId() {
    return GetCurrentProcessId();
}

DriveClaim lockByName(const std::string& name) {
    const std::wstring folder = lockFolder();
    if (folder.empty()) {
        return {std::make_unique<DriveHold>(), 0};
    }
    const std::wstring path = folder + wide(name);
    // Opened for writing, sharing reading only: a second run's open fails with a sharing
    // violation until the system closes this handle, also when this process dies.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        writeHolder(file);
        return {std::make_unique<FileHold>(file), 0};
    }
    if (GetLastError() == ERROR_SHARING_VIOLATION) {
        return {nullptr, readHolder(path)};
    }
    return {std::make_unique<DriveHold>(), 0};
}

DriveClaim lockDrive(const Drive& drive) {
    const std::string volume =
        drive.deviceId != 0 ? std::to_string(drive.deviceId) : std::string{drive.letter};
    return lockByName("orvalin-drive-" + volume + ".lock");
}
