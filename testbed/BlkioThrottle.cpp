#include "BlkioThrottle.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const std::string BlkioFolder = "/sys/fs/cgroup/blkio/";
constexpr const char* WriteRule = "blkio.throttle.write_bps_device";
constexpr const char* ReadRule = "blkio.throttle.read_bps_device";

} // namespace

std::string BlkioThrottle::unavailableReason() {
    if (::geteuid() != 0) {
        return "throttling a device needs root";
    }
    if (::access((BlkioFolder + WriteRule).c_str(), W_OK) != 0) {
        return "cgroup v1 blkio throttling is not available at " + BlkioFolder;
    }
    return {};
}

BlkioThrottle::BlkioThrottle(const std::string& device, std::int64_t writeBytesPerSecond,
                             std::int64_t readBytesPerSecond)
    : device_(device) {
    if (const std::string reason = unavailableReason(); !reason.empty()) {
        throw std::runtime_error(reason);
    }
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) {
        throw std::runtime_error("not a block device: " + device);
    }
    majorMinor_ = std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev));
    try {
        limit(WriteRule, writeBytesPerSecond);
        limit(ReadRule, readBytesPerSecond);
    } catch (...) {
        lift();
        throw;
    }
}

BlkioThrottle::~BlkioThrottle() {
    lift();
}

// A rule left behind would slow whoever gets this device next; 0 removes it.
void BlkioThrottle::lift() const {
    std::ofstream(BlkioFolder + WriteRule) << majorMinor_ << " 0\n";
    std::ofstream(BlkioFolder + ReadRule) << majorMinor_ << " 0\n";
}

// The rules sit in the root group: writeback is done by the kernel's threads, which a child group
// of ours would not hold. They name this device only.
void BlkioThrottle::limit(const char* rule, std::int64_t bytesPerSecond) const {
    std::ofstream file(BlkioFolder + rule);
    file << majorMinor_ << " " << bytesPerSecond << std::endl;
    if (!file) {
        throw std::runtime_error(std::string("cannot set ") + rule + " for " + device_);
    }
}

BlkioThrottle::Traffic BlkioThrottle::traffic() const {
    const std::string name = std::filesystem::path(device_).filename();
    std::ifstream stat("/sys/block/" + name + "/stat");
    // Fields: reads, merged, sectors read, ticks, writes, merged, sectors written, ...
    std::int64_t field[7] = {};
    for (std::int64_t& value : field) {
        stat >> value;
    }
    constexpr std::int64_t SectorBytes = 512;
    return {field[2] * SectorBytes, field[6] * SectorBytes};
}

BlkioThrottle::Traffic operator-(const BlkioThrottle::Traffic& after,
                                 const BlkioThrottle::Traffic& before) {
    return {after.bytesRead - before.bytesRead, after.bytesWritten - before.bytesWritten};
}
