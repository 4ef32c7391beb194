#include "VolumeLabels.h"

#include <blkid.h>

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr const char* LabelFolder = "/dev/disk/by-label";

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

std::string linkedVolumeLabel(const std::string& device) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(LabelFolder));
    if (!dir) {
        return {};
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && resolved(std::string(LabelFolder) + "/" + name) == device) {
            return decodeLabelLinkName(name);
        }
    }
    return {};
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
    if (source.empty() || source[0] != '/') {
        return {};
    }
    const std::string device = resolved(source);
    if (device.empty()) {
        return {};
    }
    std::string label = linkedVolumeLabel(device);
    return label.empty() ? probedVolumeLabel(device) : label;
}

std::string probedVolumeLabel(const std::string& device) {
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
    blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL);
    const char* label = nullptr;
    if (blkid_do_safeprobe(probe.get()) != 0 ||
        blkid_probe_lookup_value(probe.get(), "LABEL", &label, nullptr) != 0) {
        return {};
    }
    return label;
}
