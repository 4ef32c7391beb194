#pragma once

#include "platform/DriveTable.h"

#include <cstdint>
#include <string>

// Where the kernel and the device manager describe block devices.
struct DeviceFolders {
    std::string sysfs = "/sys";
    std::string udevData = "/run/udev/data";
};

// The kind of medium under a mounted file system, from its source and the device number of the
// mount table: Optical for a CD or DVD drive, Removable when the disk says it is (sysfs's
// removable flag) or sits on a USB bus, and Fixed otherwise or when there is no block device.
DriveKind mediumKindOf(const std::string& source, std::uint64_t deviceId,
                       const DeviceFolders& folders = {});
