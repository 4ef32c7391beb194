/*
 * Answers questions about the volume at a root folder through Win32 calls that take UTF-16,
 * converting with wide and narrow at each boundary. volumeFactsOf gives label, file system, serial
 * number and the read-only flag; volumeRootOf finds the root for any path, so callers chain the
 * two to learn about the volume under a folder. sectorBytesOf tries the storage driver's alignment
 * query first, then the file system's bytes per sector, then a fixed 4096.
 */
#include "Volume.h"

#include "Wide.h"

#include <windows.h>
#include <winioctl.h>

std::optional<VolumeFacts> volumeFactsOf(const std::string& root) {
    // Both buffers hold MAX_PATH + 1 characters, the same count passed to the call, and start
    // zeroed.
    wchar_t label[MAX_PATH + 1] = {};
    wchar_t fileSystem[MAX_PATH + 1] = {};
    DWORD serial = 0;
    DWORD flags = 0;
    if (!GetVolumeInformationW(wide(root).c_str(), label, MAX_PATH + 1, &serial, nullptr, &flags,
                               fileSystem, MAX_PATH + 1)) {
        return std::nullopt;
    }
    // Of the volume flags only FILE_READ_ONLY_VOLUME is kept.
    return VolumeFacts{narrow(label), narrow(fileSystem), serial,
                       (flags & FILE_READ_ONLY_VOLUME) != 0};
}

std::string volumeRootOf(const std::string& path) {
    wchar_t root[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(wide(path).c_str(), root, MAX_PATH + 1)) {
        return {};
    }
    return narrow(root);
}

namespace {

// "\\.\E:" for the root "E:\"; the volume opened without access rights, which any user may.
std::size_t storageSectorBytes(const std::string& root) {
    // Only drive-letter roots are handled: "E:\" passes, while a UNC root such as
    // "\\server\share\" has a backslash at index 1 and gives 0, so sectorBytesOf falls back.
    if (root.size() < 2 || root[1] != ':') {
        return 0;
    }
    const std::wstring device = L"\\\\.\\" + wide(root.substr(0, 2));
    const HANDLE volume = CreateFileW(device.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (volume == INVALID_HANDLE_VALUE) {
        return 0;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageAccessAlignmentProperty;
    query.QueryType = PropertyStandardQuery;
    STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR alignment{};
    DWORD returned = 0;
    // A reply shorter than the descriptor counts as unknown, as does a failed call.
    const bool known = DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                                       &alignment, sizeof alignment, &returned, nullptr) &&
                       returned >= sizeof alignment;
    CloseHandle(volume);
    return known ? alignment.BytesPerLogicalSector : 0;
}

} // namespace

std::size_t sectorBytesOf(const std::string& root) {
    // 0 means the driver gave no answer, so the file system is asked next.
    if (const std::size_t bytes = storageSectorBytes(root); bytes != 0) {
        return bytes;
    }
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (GetDiskFreeSpaceW(wide(root).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                          &clusters) &&
        bytesPerSector != 0) {
        return bytesPerSector;
    }
    // Reached when both queries fail or report 0 bytes per sector.
    return 4096;
}
