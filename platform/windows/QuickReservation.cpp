#include "platform/QuickReservation.h"

#include "ClusterMap.h"
#include "Volume.h"
#include "Wide.h"
#include "WindowsReservedFiles.h"
#include "WindowsTestFile.h"
#include "engine/ResultCodes.h"
#include "platform/MappedSampleSpace.h"
#include "platform/ReserveInFiles.h"
#include "platform/windows/portable/Win32Errors.h"
#include "platform/windows/portable/WindowsReserveRules.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The largest file FAT32 holds, less a cluster: every file system takes files of this size.
constexpr std::int64_t MaxFileBytes = (std::int64_t{4} << 30) - (std::int64_t{1} << 20);

int lastResultCode() {
    return resultCodeFromWin32Error(GetLastError());
}

// Whether the process's token holds the privilege that SetFileValidData needs: administrators
// hold it, not enabled until asked for, so the token's list is read rather than checked.
bool holdsManageVolumePrivilege() {
    LUID wanted{};
    HANDLE token = nullptr;
    if (!LookupPrivilegeValueW(nullptr, L"SeManageVolumePrivilege", &wanted) ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD bytes = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &bytes);
    std::vector<unsigned char> buffer(bytes);
    bool held = false;
    if (bytes != 0 && GetTokenInformation(token, TokenPrivileges, buffer.data(), bytes, &bytes)) {
        const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
            const LUID& luid = privileges->Privileges[i].Luid;
            held = held || (luid.LowPart == wanted.LowPart && luid.HighPart == wanted.HighPart);
        }
    }
    CloseHandle(token);
    return held;
}

// AdjustTokenPrivileges succeeds also when it enabled nothing; ERROR_NOT_ALL_ASSIGNED says so.
bool enableManageVolumePrivilege() {
    HANDLE token = nullptr;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, L"SeManageVolumePrivilege",
                               &privileges.Privileges[0].Luid) ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) {
        return false;
    }
    const bool enabled = AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                         GetLastError() == ERROR_SUCCESS;
    CloseHandle(token);
    return enabled;
}

std::int64_t clusterBytesOf(const std::string& root) {
    DWORD sectorsPerCluster = 0;
    DWORD bytesPerSector = 0;
    DWORD freeClusters = 0;
    DWORD clusters = 0;
    if (!GetDiskFreeSpaceW(wide(root).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                           &clusters)) {
        return 0;
    }
    return std::int64_t{sectorsPerCluster} * bytesPerSector;
}

// The file's size set to bytes and its data declared valid, so that no zeros are written to the
// clusters it was given.
int extendWithoutWriting(HANDLE file, std::int64_t bytes) {
    LARGE_INTEGER end{};
    end.QuadPart = bytes;
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
        return lastResultCode();
    }
    return SetFileValidData(file, bytes) ? ResultCode::Success : lastResultCode();
}

// A handle of the file's own for its test file, which closes it.
HANDLE duplicateOf(HANDLE handle) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE self = GetCurrentProcess();
    return DuplicateHandle(self, handle, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)
               ? copy
               : INVALID_HANDLE_VALUE;
}

// The files reserved so far and where their clusters lie.
struct MappedFiles {
    std::vector<std::unique_ptr<TestFile>> files;
    std::vector<MappedSampleSpace::Part> parts;
};

// Adds the file on handle, extended to bytes, to mapped, with a handle of its own; a file whose
// map does not cover it whole cannot take samples at known places.
int addMapped(HANDLE handle, const std::wstring& path, std::int64_t bytes,
              std::int64_t clusterBytes, std::size_t sectorBytes, MappedFiles& mapped) {
    const std::optional<std::vector<VolumeExtent>> extents = clusterMapOf(handle, clusterBytes);
    if (!extents || !extentsCoverFile(*extents, bytes, clusterBytes)) {
        return resultCodeFromWin32Error(ERROR_NOT_SUPPORTED);
    }
    for (const VolumeExtent& extent : *extents) {
        mapped.parts.push_back({mapped.files.size(), extent});
    }
    const HANDLE own = duplicateOf(handle);
    if (own == INVALID_HANDLE_VALUE) {
        return lastResultCode();
    }
    mapped.files.push_back(std::make_unique<WindowsTestFile>(own, path, sectorBytes));
    return ResultCode::Success;
}

} // namespace

// The root folder is asked where its clusters lie: a system that has no such call, or answers it
// with no map, is known before any file is made.
ReserveChoice reserveWayOn(const Drive& drive) {
    if (!holdsManageVolumePrivilege()) {
        return windowsReserveChoice(false, ClusterMapAnswer::NoMap);
    }
    const std::int64_t clusterBytes = clusterBytesOf(drive.mountPath);
    // Without the volume's figures the reservation itself says what is wrong.
    return windowsReserveChoice(true, clusterBytes > 0
                                          ? rootClusterMapAnswer(drive.mountPath, clusterBytes)
                                          : ClusterMapAnswer::NoMap);
}

std::optional<VolumeBytes> volumeBytesOf(const std::string& mountPath, const std::string&) {
    ULARGE_INTEGER available{};
    ULARGE_INTEGER total{};
    VolumeBytes bytes;
    bytes.cluster = clusterBytesOf(mountPath);
    if (bytes.cluster <= 0 ||
        !GetDiskFreeSpaceExW(wide(mountPath).c_str(), &available, &total, nullptr)) {
        return std::nullopt;
    }
    bytes.free = static_cast<std::int64_t>(available.QuadPart);
    bytes.total = static_cast<std::int64_t>(total.QuadPart);
    bytes.claimed = bytes.total;
    return bytes;
}

// Files of at most MaxFileBytes each, extended without writing, their clusters mapped.
int reserveSampleSpace(ReserveWay, WindowsReservedFiles& files, const VolumeBytes& volume,
                       int samples, std::unique_ptr<SampleSpace>& space) {
    const std::int64_t reserve = volume.free - reserveHeadroom(volume.free);
    if (reserve < static_cast<std::int64_t>(samples) * volume.cluster * 2) {
        return ResultCode::DiskFull;
    }
    if (!enableManageVolumePrivilege()) {
        return ResultCode::AccessDenied;
    }
    const std::size_t sectorBytes = sectorBytesOf(files.rootPath());
    MappedFiles mapped;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    const auto makeFile = [&] { return files.create(handle, path); };
    const auto fill = [&](std::int64_t bytes) {
        const int code = extendWithoutWriting(handle, bytes);
        return code == ResultCode::Success
                   ? addMapped(handle, path, bytes, volume.cluster, sectorBytes, mapped)
                   : code;
    };
    // A volume that runs full early keeps what it gave, less the file it ran full in.
    if (const int code =
            reserveInFiles(reserve / volume.cluster * volume.cluster, MaxFileBytes, makeFile, fill);
        code != ResultCode::Success) {
        return code;
    }
    std::unique_ptr<MappedSampleSpace> made =
        MappedSampleSpace::make(std::move(mapped.files), std::move(mapped.parts),
                                cachePushBytes(volume.free), GetCurrentProcessId());
    // Parts too short for a whole page above the push take no sample either.
    if (!made || !made->placeFor(made->firstPosition())) {
        return ResultCode::DiskFull;
    }
    space = std::move(made);
    return ResultCode::Success;
}
