/*
 * Parses mountinfo text into MountEntry records, one per line that parses; other lines are
 * skipped. Root, mount path, type and source have their octal escapes decoded, while option fields
 * stay raw, and mountedReadOnly looks in both the per-mount and super options.
 */
#include "MountInfo.h"

#include <algorithm>
#include <charconv>
#include <sys/sysmacros.h>

namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Runs of spaces give no empty fields, since the kernel writes spaces inside fields as
        // \040.
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos) {
            fields.push_back(line.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return fields;
}

bool parseDeviceNumber(std::string_view text, std::uint64_t& deviceId) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    unsigned major = 0;
    unsigned minor = 0;
    const char* end = text.data() + text.size();
    const auto majorParsed = std::from_chars(text.data(), text.data() + colon, major);
    // from_chars fails on an empty part, so ":1" and "8:" are refused, and the minor must use up
    // the rest: "8:1x" is refused too.
    const auto minorParsed = std::from_chars(text.data() + colon + 1, end, minor);
    if (majorParsed.ec != std::errc() || minorParsed.ec != std::errc() || minorParsed.ptr != end) {
        return false;
    }
    // makedev packs the pair in the dev_t form st_dev uses, so it can be compared with a stat of
    // the mount root.
    deviceId = makedev(major, minor);
    return true;
}

// Fields: id, parent, major:minor, root, mount point, options, optional fields..., "-",
// file system type, source, super options.
bool parseLine(std::string_view line, MountEntry& entry) {
    const std::vector<std::string_view> fields = splitFields(line);
    // Optional fields start at index 6 and vary in number; the "-" ends them. In "36 35 98:0 /mnt1
    // /mnt/parent rw master:1 - ext3 /dev/root rw" the dash is at 7, the type at 8 and the source
    // at 9.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") {
        ++dash;
    }
    // Type and source must follow the dash; super options may be absent and are then empty.
    if (dash + 2 >= fields.size() || !parseDeviceNumber(fields[2], entry.deviceId)) {
        return false;
    }
    entry.root = decodeMountField(fields[3]);
    entry.mountPath = decodeMountField(fields[4]);
    entry.fileSystem = decodeMountField(fields[dash + 1]);
    entry.source = decodeMountField(fields[dash + 2]);
    entry.mountOptions = fields[5];
    entry.superOptions = dash + 3 < fields.size() ? fields[dash + 3] : "";
    return true;
}

bool hasOption(std::string_view options, std::string_view wanted) {
    std::size_t start = 0;
    // The <= lets an empty string or a trailing comma be checked as an empty last item.
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        if (options.substr(start, end - start) == wanted) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        MountEntry entry;
        if (parseLine(text.substr(pos, end - pos), entry)) {
            entries.push_back(std::move(entry));
        }
        pos = end + 1;
    }
    return entries;
}

bool mountedReadOnly(const MountEntry& entry) {
    // Read-only when either the mount or its file system says "ro"; the super options also count
    // "emergency_ro" and "shutdown".
    return hasOption(entry.mountOptions, "ro") || hasOption(entry.superOptions, "ro") ||
           hasOption(entry.superOptions, "emergency_ro") ||
           hasOption(entry.superOptions, "shutdown");
}

std::string decodeMountField(std::string_view field) {
    std::string decoded;
    decoded.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded: "my\040disk" gives "my
        // disk"; any other backslash stays as written.
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                         (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}
