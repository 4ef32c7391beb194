#pragma once

#include <cstdint>
#include <string>

// Holds a block device's reads and writes to the given bytes per second with cgroup v1 blkio
// rules, which also hold for the kernel's own writeback; the destructor lifts them. Needs root;
// the constructor throws std::runtime_error saying what is missing.
class BlkioThrottle {
public:
    BlkioThrottle(const std::string& device, std::int64_t writeBytesPerSecond,
                  std::int64_t readBytesPerSecond);
    ~BlkioThrottle();
    BlkioThrottle(const BlkioThrottle&) = delete;
    BlkioThrottle& operator=(const BlkioThrottle&) = delete;

    // Empty when this machine can throttle a device; otherwise what it lacks.
    static std::string unavailableReason();

    const std::string& majorMinor() const { return majorMinor_; }

    struct Traffic {
        std::int64_t bytesRead = 0;
        std::int64_t bytesWritten = 0;
    };
    // What the device has moved since it appeared (its /sys/block statistics).
    Traffic traffic() const;

private:
    void limit(const char* rule, std::int64_t bytesPerSecond) const;
    void lift() const;

    std::string device_;
    std::string majorMinor_;
};

BlkioThrottle::Traffic operator-(const BlkioThrottle::Traffic& after,
                                 const BlkioThrottle::Traffic& before);
