#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// The speed of a run over its last few seconds, from samples of the bytes it has gone through
// (written and read back), which only grow.
class RecentSpeed {
public:
    using Clock = std::chrono::steady_clock;

    void add(Clock::time_point time, std::int64_t bytes);
    // Bytes per second over the last few seconds; nullopt until the samples span half a second.
    std::optional<double> bytesPerSecond() const;

private:
    struct Sample {
        Clock::time_point time;
        std::int64_t bytes = 0;
    };
    std::array<Sample, 64> samples_{};
    std::size_t count_ = 0;
    std::size_t newest_ = 0;
};
