#include "BlockDevices.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

// The block device under a mount: the mount table's own number for the kernel's file systems,
// the source device's for FUSE volumes over one (whose number in the table is anonymous).
std::optional<std::uint64_t> blockDeviceNumber(const std::string& source, std::uint64_t deviceId) {
    if (major(deviceId) != 0) {
        return deviceId;
    }
    struct stat info {};
    if (!source.starts_with('/') || ::stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_rdev);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string firstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool hasLine(const std::string& path, const std::string& wanted) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line == wanted) {
            return true;
        }
    }
    return false;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// A device-mapper volume (an encrypted stick, say) is on the one device it is made of.
std::string underlyingDevice(const std::string& device) {
    const std::unique_ptr<DIR, DirCloser> slaves(::opendir((device + "/slaves").c_str()));
    if (!slaves) {
        return device;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(slaves.get())) {
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    return names.size() == 1 ? resolved(device + "/slaves/" + names[0]) : device;
}

// The sysfs folder of the whole disk; a partition's flags are its disk's.
std::string diskFolder(const std::string& device) {
    return exists(device + "/partition") ? device.substr(0, device.rfind('/')) : device;
}

} // namespace

DriveKind mediumKindOf(const std::string& source, std::uint64_t deviceId,
                       const DeviceFolders& folders) {
    const std::optional<std::uint64_t> number = blockDeviceNumber(source, deviceId);
    if (!number) {
        return DriveKind::Fixed;
    }
    const std::string node = std::to_string(major(*number)) + ":" + std::to_string(minor(*number));
    const std::string device = resolved(folders.sysfs + "/dev/block/" + node);
    if (device.empty()) {
        return DriveKind::Fixed;
    }
    const std::string disk = diskFolder(underlyingDevice(device));
    const std::string udevRecord = folders.udevData + "/b" + node;
    if (disk.substr(disk.rfind('/') + 1).starts_with("sr") || hasLine(udevRecord, "E:ID_CDROM=1")) {
        return DriveKind::Optical;
    }
    if (firstLine(disk + "/removable") == "1" || disk.find("/usb") != std::string::npos ||
        hasLine(udevRecord, "E:ID_BUS=usb")) {
        return DriveKind::Removable;
    }
    return DriveKind::Fixed;
}
