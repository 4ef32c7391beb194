/*
 * Builds the drive table from the system's logical drive roots. Each root needs a letter and a
 * drive type that driveKindOfType maps to a kind. Volume facts add the file system, serial and
 * label when they can be read. The display name comes from letterDriveName.
 */
#include "platform/DriveTable.h"

#include "Volume.h"
#include "Wide.h"
#include "platform/windows/portable/LetterDrives.h"

#include <windows.h>

#include <vector>

namespace {

// "A:\", "C:\", ... as the system lists them.
std::vector<std::wstring> logicalDriveRoots() {
    // The size needed covers every root and the final terminator.
    const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
    std::wstring text(needed, L'\0');
    const DWORD length = GetLogicalDriveStringsW(needed, text.data());
    if (length == 0 || length > needed) {
        return {};
    }
    std::vector<std::wstring> roots;
    // The text is a run of null-terminated roots that ends with an empty one: "C:\", NUL, "D:\",
    // NUL, NUL gives "C:\" and "D:\".
    for (std::size_t at = 0; at < length && text[at] != L'\0';) {
        const std::size_t end = text.find(L'\0', at);
        roots.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return roots;
}

char letterOf(const std::wstring& root) {
    const wchar_t c = root.empty() ? L'\0' : root[0];
    // A lowercase letter becomes uppercase. Any character outside a to z and A to Z gives '\0',
    // which the caller skips.
    if (c >= L'a' && c <= L'z') {
        return static_cast<char>(c - L'a' + L'A');
    }
    return c >= L'A' && c <= L'Z' ? static_cast<char>(c) : '\0';
}

} // namespace

// A drive without a medium (an empty card reader) is listed as the file manager lists it; its
// volume queries fail until a medium is in.
DriveTable DriveTable::readSystem() {
    std::vector<Drive> drives;
    for (const std::wstring& root : logicalDriveRoots()) {
        const char letter = letterOf(root);
        const std::optional<DriveKind> kind = driveKindOfType(GetDriveTypeW(root.c_str()));
        // A root with no letter, or with a type that has no kind, is not listed.
        if (letter == '\0' || !kind) {
            continue;
        }
        Drive drive;
        drive.letter = letter;
        drive.mountPath = narrow(root);
        drive.source = drive.mountPath;
        drive.kind = *kind;
        const std::optional<VolumeFacts> volume = volumeFactsOf(drive.mountPath);
        // When the volume cannot be read, the file system and deviceId keep their defaults and the
        // label is empty.
        if (volume) {
            drive.fileSystem = volume->fileSystem;
            drive.deviceId = volume->serial;
        }
        drive.displayName = letterDriveName(volume ? volume->label : std::string(), *kind, letter);
        drives.push_back(std::move(drive));
    }
    return DriveTable(std::move(drives));
}
