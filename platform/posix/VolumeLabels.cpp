#include "platform/VolumeLabels.h"
#include "LabelSources.h"

#include <blkid.h>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr const char* LabelFolder = "/dev/disk/by-label";
constexpr const char* UuidFolder = "/dev/disk/by-uuid";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

struct ProbeFreer {
    void operator()(blkid_probe probe) const { blkid_free_probe(probe); }
};

// The name of the link in folder that leads to device, decoded; empty when none does.
std::string linkedName(const char* folder, const std::string& device) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder));
    if (!dir) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && resolved(std::string(folder) + "/" + name) == device) {
            return decodeLabelLinkName(name);
        }
    }
    return {};
}

// The device a source names: a path leading to it; empty for a source that is no path.
std::string sourceDevice(const std::string& source) {
    return source.empty() || source[0] != '/' ? std::string() : resolved(source);
}

// The superblock's value of key ("LABEL", "UUID") on a block device, read with libblkid; empty
// when there is none or the device cannot be read.
std::string probedValue(const std::string& device, const char* key) {
    // Only block devices: opening a character device such as /dev/fuse has effects of its own.
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
        return {};
    }
    const std::unique_ptr<blkid_struct_probe, ProbeFreer> probe(
        blkid_new_probe_from_filename(device.c_str()));
    if (!probe) {
        return {};
    }
    blkid_probe_enable_superblocks(probe.get(), 1);
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
    const char* value = nullptr;
    if (blkid_do_safeprobe(probe.get()) != 0 ||
        blkid_probe_lookup_value(probe.get(), key, &value, nullptr) != 0) {
        return {};
    }
    return value;
}

// What udev publishes of device in folder, else what its superblock says.
std::string linkedOrProbed(const std::string& source, const char* folder, const char* key) {
    const std::string device = sourceDevice(source);
    if (device.empty()) {
        return {};
    }
    std::string value = linkedName(folder, device);
    return value.empty() ? probedValue(device, key) : value;
}

} // namespace

std::string decodeLabelLinkName(const std::string& name) {
    std::string decoded;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            hexValue(name[i + 2]) >= 0 && hexValue(name[i + 3]) >= 0) {
            decoded += static_cast<char>(hexValue(name[i + 2]) * 16 + hexValue(name[i + 3]));
            i += 3;
        } else {
            decoded += name[i];
        }
    }
    return decoded;
}

std::string volumeLabelOf(const std::string& source) {
    return linkedOrProbed(source, LabelFolder, "LABEL");
}

std::string volumeUuidOf(const std::string& source) {
    return linkedOrProbed(source, UuidFolder, "UUID");
}

std::string probedVolumeLabel(const std::string& device) {
    return probedValue(device, "LABEL");
}
