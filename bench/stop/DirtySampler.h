#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Samples the kernel's Dirty: and Writeback: of /proc/meminfo every 20 ms from a thread of its
// own, from construction to destruction, and keeps the largest of each. On an idle machine they
// are the run's unwritten data.
class DirtySampler {
public:
    DirtySampler();
    ~DirtySampler();
    DirtySampler(const DirtySampler&) = delete;
    DirtySampler& operator=(const DirtySampler&) = delete;

    std::int64_t largestDirtyBytes() const { return dirty_; }
    std::int64_t largestWritebackBytes() const { return writeback_; }

private:
    void sample();

    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> dirty_{0};
    std::atomic<std::int64_t> writeback_{0};
    std::thread thread_;
};
