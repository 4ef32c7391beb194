#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the device manager (udev) knows of a block device; empty fields where it says nothing.
struct DeviceIdentity {
    std::string vendor;
    std::string model;
    std::string serial;
};

// The identity of the device with st_dev deviceId, from udev's database under /run/udev/data.
DeviceIdentity deviceIdentityOf(std::uint64_t deviceId);

// The identity in the text of one udev database entry ("E:ID_VENDOR=..." lines).
DeviceIdentity parseUdevEntry(std::string_view text);
