/*
 * A thread started by the constructor rereads /proc/meminfo every SampleStep until the destructor
 * sets stop_ and joins. It turns the Dirty and Writeback kB figures into bytes and keeps the
 * largest of each in atomics, readable from any thread.
 */
#include "DirtySampler.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

namespace {

constexpr auto SampleStep = std::chrono::milliseconds(20);

void keepLarger(std::atomic<std::int64_t>& largest, std::int64_t value) {
    // Load and store are two steps, but only the sampler thread writes.
    largest = std::max(largest.load(), value);
}

} // namespace

DirtySampler::DirtySampler() : thread_([this] { sample(); }) {}

DirtySampler::~DirtySampler() {
    stop_ = true;
    thread_.join();
}

void DirtySampler::sample() {
    while (!stop_) {
        std::ifstream meminfo("/proc/meminfo");
        std::string name;
        std::int64_t kilobytes = 0;
        std::string unit;
        while (meminfo >> name >> kilobytes) {
            // Drops the rest of the line, such as the unit, so the next read starts at a name.
            std::getline(meminfo, unit);
            if (name == "Dirty:") {
                keepLarger(dirty_, kilobytes * 1024);
            } else if (name == "Writeback:") {
                keepLarger(writeback_, kilobytes * 1024);
            }
        }
        std::this_thread::sleep_for(SampleStep);
    }
}
