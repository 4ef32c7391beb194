/*
 * Reads a block device's vendor, model and serial from the device manager's record for its
 * major:minor number. parseUdevEntry scans the record line by line, keeping only E: properties,
 * and take keeps the few it knows.
 */
#include "platform/DeviceIdentity.h"
#include "UdevEntry.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

constexpr std::string_view Property = "E:";

// The short serial is the device's own; ID_SERIAL prefixes vendor and model to it.
void take(DeviceIdentity& identity, std::string_view name, std::string_view value) {
    if (name == "ID_VENDOR") {
        identity.vendor = value;
    } else if (name == "ID_MODEL") {
        identity.model = value;
    } else if (name == "ID_SERIAL_SHORT") {
        identity.serial = value;
    } else if (name == "ID_SERIAL" && identity.serial.empty()) {
        identity.serial = value;
    }
}

} // namespace

DeviceIdentity parseUdevEntry(std::string_view text) {
    DeviceIdentity identity;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is consumed whole, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.starts_with(Property)) {
            continue;
        }
        line.remove_prefix(Property.size());
        // Split at the first '=', so a value may itself hold '='.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        take(identity, name, value);
    }
    return identity;
}

DeviceIdentity deviceIdentityOf(const std::string& source, std::uint64_t mountDeviceId) {
    struct stat status {};
    // The source node's own device number when it is a block device, else the mount table's
    // number.
    const dev_t id = ::stat(source.c_str(), &status) == 0 && S_ISBLK(status.st_mode)
                         ? status.st_rdev
                         : static_cast<dev_t>(mountDeviceId);
    std::ifstream entry("/run/udev/data/b" + std::to_string(major(id)) + ":" +
                        std::to_string(minor(id)));
    // No record for that number gives an empty identity.
    if (!entry) {
        return {};
    }
    std::ostringstream text;
    text << entry.rdbuf();
    return parseUdevEntry(text.str());
}
