#pragma once

#include <cstdint>
#include <string>

// What the device manager (udev) knows of a block device; empty fields where it says nothing.
struct DeviceIdentity {
    std::string vendor;
    std::string model;
    std::string serial;
};

// The identity of a mounted file system's device, from udev's database under /run/udev/data:
// the block device source names, else the device with st_dev mountDeviceId (a FUSE volume's
// own device number means nothing to udev, but its source does).
DeviceIdentity deviceIdentityOf(const std::string& source, std::uint64_t mountDeviceId);
