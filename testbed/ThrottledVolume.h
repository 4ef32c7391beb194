#pragma once

#include "BlkioThrottle.h"
#include "platform/DriveTable.h"

#include <cstdint>
#include <memory>
#include <string>

// An ext4 volume on a loop device with direct I/O over a sparse image in memory, throttled to a
// USB stick's speed, for measuring against other tools on the same medium. Needs root; the
// constructor throws std::runtime_error saying what is missing. The destructor lifts the throttle
// and removes everything.
class ThrottledVolume {
public:
    ThrottledVolume(std::int64_t bytes, std::int64_t writeBytesPerSecond,
                    std::int64_t readBytesPerSecond);
    ~ThrottledVolume();
    ThrottledVolume(const ThrottledVolume&) = delete;
    ThrottledVolume& operator=(const ThrottledVolume&) = delete;

    // Makes a fresh file system and mounts it; unmounts the previous one first.
    void formatAndMount();
    void unmount();

    const std::string& mountPath() const { return mountPath_; }
    const std::string& loopDevice() const { return loopDevice_; }
    const std::string& majorMinor() const { return throttle_->majorMinor(); }
    // The mounted volume as the drive table lists it, as drive E.
    DriveTable table() const;
    // Bytes per second of direct writes and reads of the raw device, as the throttle lets them
    // through; overwrites the device's start, so it comes before formatAndMount.
    double measureRawWrite(std::int64_t bytes) const;
    double measureRawRead(std::int64_t bytes) const;
    const BlkioThrottle& throttle() const { return *throttle_; }
    BlkioThrottle::Traffic traffic() const { return throttle_->traffic(); }

private:
    void tearDown();

    std::string folder_;
    std::string imageFolder_;
    std::string image_;
    std::string loopDevice_;
    std::string mountPath_;
    bool mounted_ = false;
    std::unique_ptr<BlkioThrottle> throttle_;
};

// Bytes per second of direct I/O on the raw device, reading or writing its first bytes, so that
// only the device and any throttle on it set the pace. Writing destroys what is there.
double directTransferRate(const std::string& device, std::int64_t bytes, bool write);
