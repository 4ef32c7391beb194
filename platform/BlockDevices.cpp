/*
 * Tells the kind of medium under a mount from sysfs and udev's records. The mount's device number
 * leads to its sysfs folder through dev/block. The whole disk's name, removable flag, bus path and
 * udev properties then choose optical, removable or fixed. A device that cannot be found counts as
 * Fixed.
 */
#include "BlockDevices.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The block device under a mount: the mount table's own number for the kernel's file systems,
// the source device's for FUSE volumes over one (whose number in the table is anonymous).
std::optional<std::uint64_t> blockDeviceNumber(const std::string& source, std::uint64_t deviceId) {
    // Major 0 is the kernel's number for anonymous devices, which FUSE mounts get.
    if (major(deviceId) != 0) {
        return deviceId;
    }
    struct stat info {};
    // Only an absolute path to a block special file can name the device.
    if (!source.starts_with('/') || ::stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_rdev);
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    // A path that cannot be resolved gives empty, which the caller reads as no device.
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

// The sysfs folder of the whole disk; a partition's flags are its disk's.
std::string diskFolder(const std::string& device) {
    // A partition's folder holds a partition file and sits inside its disk's folder, so
    // .../sda/sda1 gives .../sda.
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
    const std::string disk = diskFolder(device);
    const std::string udevRecord = folders.udevData + "/b" + node;
    if (disk.substr(disk.rfind('/') + 1).starts_with("sr") || hasLine(udevRecord, "E:ID_CDROM=1")) {
        return DriveKind::Optical;
    }
    // A disk counts as removable by its own flag, by a USB controller in its sysfs path or by
    // udev's bus record.
    if (firstLine(disk + "/removable") == "1" || disk.find("/usb") != std::string::npos ||
        hasLine(udevRecord, "E:ID_BUS=usb")) {
        return DriveKind::Removable;
    }
    return DriveKind::Fixed;
}
