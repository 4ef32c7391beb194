#include "platform/MountWatch.h"

#include "Volume.h"

#include <windows.h>

#include <optional>
#include <string>

namespace {

// The letters in use and the serial of each local volume: a stick plugged in or pulled out
// changes the letters, a card swapped in a reader keeps its letter but changes the serial.
// Network drives give their letter only, since asking an unreachable one can take seconds.
std::string drivesFingerprint() {
    const DWORD letters = GetLogicalDrives();
    std::string fingerprint = std::to_string(letters);
    for (int bit = 0; bit < 26; ++bit) {
        if ((letters & (1u << bit)) == 0) {
            continue;
        }
        const std::string root = std::string(1, static_cast<char>('A' + bit)) + ":\\";
        if (GetDriveTypeA(root.c_str()) == DRIVE_REMOTE) {
            continue;
        }
        const std::optional<VolumeFacts> volume = volumeFactsOf(root);
        fingerprint += ' ' + root + std::to_string(volume ? volume->serial : 0);
    }
    return fingerprint;
}

} // namespace

struct MountWatch::State {
    std::string fingerprint;
};

MountWatch::MountWatch() : state_(std::make_unique<State>()) {
    state_->fingerprint = drivesFingerprint();
}

MountWatch::~MountWatch() = default;

bool MountWatch::changed() {
    std::string now = drivesFingerprint();
    if (now == state_->fingerprint) {
        return false;
    }
    state_->fingerprint = std::move(now);
    return true;
}
