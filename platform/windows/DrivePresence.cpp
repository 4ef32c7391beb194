#include "platform/DrivePresence.h"

#include "Volume.h"
#include "Wide.h"

#include <windows.h>

namespace {

// The root folder itself, opened as a folder: fails once the medium is gone, also where the
// volume's facts are still cached.
bool rootOpens(const std::string& root) {
    const HANDLE handle = CreateFileW(wide(root).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(handle);
    return true;
}

} // namespace

// A new serial number is another medium in the same slot: the stick was swapped or formatted.
bool driveTakesWrites(const Drive& drive) {
    const std::optional<VolumeFacts> volume = volumeFactsOf(drive.mountPath);
    return volume && volume->serial == drive.deviceId && !volume->readOnly &&
           rootOpens(drive.mountPath);
}
