#pragma once

#include <string>

// The volume label of a source device, as the system's device manager publishes it under
// /dev/disk/by-label, or else as the device's superblock holds it (which needs read access to
// the device); empty when the device has none or is no device.
std::string volumeLabelOf(const std::string& source);

// The UUID of the file system on a source device, from /dev/disk/by-uuid or else its superblock;
// empty when it has none or is no device.
std::string volumeUuidOf(const std::string& source);
