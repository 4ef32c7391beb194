#include "WindowsReservedFiles.h"

#include "Volume.h"
#include "Wide.h"
#include "engine/ResultCodes.h"
#include "engine/TestFileName.h"
#include "platform/MadeFiles.h"
#include "platform/windows/portable/Win32Errors.h"

namespace {

// Names tried before giving up: enough for every file of a check on a drive full of old ones.
constexpr int MaxAttempts = 100000;

int lastResultCode() {
    return resultCodeFromWin32Error(GetLastError());
}

// Marked for removal on its handle: the file goes when its last handle closes, whatever its
// name leads to by then.
int markForRemoval(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)
               ? ResultCode::Success
               : lastResultCode();
}

bool onVolume(HANDLE file, std::uint32_t serial) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) && info.dwVolumeSerialNumber == serial;
}

} // namespace

WindowsReservedFiles::WindowsReservedFiles(std::string rootPath, std::uint32_t volumeSerial,
                                           std::function<std::string(int)> leafName)
    : root_(std::move(rootPath)), serial_(volumeSerial), leafName_(std::move(leafName)) {}

WindowsReservedFiles::~WindowsReservedFiles() {
    removeAll();
}

// The folder is checked to be on the drive's volume first: a medium swapped in meanwhile stays
// untouched.
int WindowsReservedFiles::create(HANDLE& handle, std::wstring& path) {
    const std::optional<VolumeFacts> volume = volumeFactsOf(volumeRootOf(root_));
    if (!volume || volume->serial != serial_) {
        return ResultCode::NotReady;
    }
    std::string name;
    const int code = createUnderFreeName(attempt_, MaxAttempts, [&](int n) {
        name = leafName_(n);
        if (name.empty() || name.find_first_of("\\/:") != std::string::npos) {
            return ResultCode::InvalidFilename;
        }
        path = wide(root_ + name);
        // Shared for reading, so that the read-back can open its unbuffered handle beside this.
        handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE ? ResultCode::Success : lastResultCode();
    });
    if (code != ResultCode::Success) {
        return code;
    }
    made_.push_back({name, handle});
    return onVolume(handle, serial_) ? ResultCode::Success : ResultCode::NotReady;
}

int WindowsReservedFiles::removeAll() {
    return removeEach(
        made_, [](const Made& made) { return markForRemoval(made.handle); },
        [](const Made& made) {
            return CloseHandle(made.handle) ? ResultCode::Success : lastResultCode();
        });
}

std::vector<std::string> WindowsReservedFiles::names() const {
    return namesOf(made_);
}
