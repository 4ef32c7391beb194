/*
 * Gives WindowsFileService its disk queries and file creation for the drives of its table. Each
 * path starts with sameVolume, which compares the serial number Windows reports for the drive's
 * mount path with the deviceId kept in the table entry. On a mismatch the queries give -1 and
 * create gives NotReady. create also checks the new file's own handle with onVolume and hands the
 * handle to a WindowsTestFile, together with the volume's sector size for the unbuffered
 * read-back.
 */
#include "WindowsFileService.h"

#include "Volume.h"
#include "Wide.h"
#include "WindowsTestFile.h"
#include "engine/ResultCodes.h"
#include "platform/SystemFileService.h"
#include "platform/windows/portable/Win32Errors.h"

#include <windows.h>

namespace {

// Chooses which of the two counts filled by GetDiskFreeSpaceExW is returned.
enum class VolumeQuery { Free, Size };

bool sameVolume(const Drive& drive) {
    const std::optional<VolumeFacts> volume = volumeFactsOf(drive.mountPath);
    return volume && volume->serial == drive.deviceId;
}

// -1 covers a drive not in the table, a swapped medium and a failed call alike; Free is the space
// available to the calling user.
std::int64_t queryVolume(const Drive* drive, VolumeQuery query) {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    if (drive == nullptr || !sameVolume(*drive) ||
        !GetDiskFreeSpaceExW(wide(drive->mountPath).c_str(), &available, &total, nullptr)) {
        return -1;
    }
    return static_cast<std::int64_t>(query == VolumeQuery::Free ? available.QuadPart
                                                                : total.QuadPart);
}

// deviceId is cast to DWORD, so only its low 32 bits are compared with the serial.
bool onVolume(HANDLE file, const Drive& drive) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(file, &info) &&
           info.dwVolumeSerialNumber == static_cast<DWORD>(drive.deviceId);
}

} // namespace

bool readBackBypassesCache(const Drive&) {
    return true;
}

std::int64_t WindowsFileService::DiskFree(int driveNum) {
    return queryVolume(driveOfNumber(driveNum), VolumeQuery::Free);
}

std::int64_t WindowsFileService::DiskSize(int driveNum) {
    return queryVolume(driveOfNumber(driveNum), VolumeQuery::Size);
}

// CREATE_NEW never replaces a file. The new file is checked to be on the drive's volume: a medium
// swapped in the meantime must stay untouched.
CreateResult WindowsFileService::create(char driveLetter, const std::string& path) {
    const Drive* drive = table().find(driveLetter);
    if (drive == nullptr || !sameVolume(*drive)) {
        return {ResultCode::NotReady, nullptr};
    }
    const std::wstring widePath = wide(path);
    // Shared for reading, so that the read-back can open its unbuffered handle beside this one.
    const HANDLE file = CreateFileW(widePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {resultCodeFromWin32Error(GetLastError()), nullptr};
    }
    // This catches a medium swapped between sameVolume and CreateFileW. The handle is closed
    // before DeleteFileW because it was opened without FILE_SHARE_DELETE.
    if (!onVolume(file, *drive)) {
        CloseHandle(file);
        DeleteFileW(widePath.c_str());
        return {ResultCode::NotReady, nullptr};
    }
    // The WindowsTestFile now owns the handle and closes it.
    return {ResultCode::Success,
            std::make_unique<WindowsTestFile>(file, widePath, sectorBytesOf(drive->mountPath))};
}
