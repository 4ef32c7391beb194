#include "QuickReservation.h"

#include <windows.h>

#include <vector>

namespace {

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

} // namespace

// Reserving space without writing it needs SetFileValidData and the volume's cluster map, which
// this build does not do yet; without the privilege it could not be done at all.
ReserveChoice reserveWayFor(std::string_view, std::string_view) {
    if (!holdsManageVolumePrivilege()) {
        return {std::nullopt, "the quick check reserves the drive's free space without writing "
                              "it, which on Windows needs the privilege to manage volumes "
                              "(an administrator's), and this account does not hold it"};
    }
    return {std::nullopt, "the quick check cannot yet reserve a drive's free space without "
                          "writing it on Windows"};
}

std::string kernelRelease() {
    return {};
}
