/*
 * Keeps the last 64 samples of time and running byte total in a ring buffer. The speed is measured
 * between the newest sample and the oldest one still within three seconds of it.
 */
#include "RecentSpeed.h"

#include <algorithm>

namespace {

constexpr auto Window = std::chrono::seconds(3);
constexpr auto ShortestSpan = std::chrono::milliseconds(500);

} // namespace

void RecentSpeed::add(Clock::time_point time, std::int64_t bytes) {
    // The first sample goes into slot 0. After that the index advances and wraps, so once 64
    // samples are held each new one overwrites the oldest.
    newest_ = count_ == 0 ? 0 : (newest_ + 1) % samples_.size();
    count_ = std::min(count_ + 1, samples_.size());
    samples_[newest_] = {time, bytes};
}

std::optional<double> RecentSpeed::bytesPerSecond() const {
    if (count_ < 2) {
        return std::nullopt;
    }
    const Sample& newest = samples_[newest_];
    const Sample* oldest = &newest;
    // Walks back from the newest sample and stops at the first one more than the window older, so
    // oldest ends as the earliest sample inside the window.
    for (std::size_t back = 1; back < count_; ++back) {
        const Sample& candidate = samples_[(newest_ + samples_.size() - back) % samples_.size()];
        if (newest.time - candidate.time > Window) {
            break;
        }
        oldest = &candidate;
    }
    const auto span = newest.time - oldest->time;
    // A span under half a second gives nullopt, so two close samples yield no rate.
    if (span < ShortestSpan) {
        return std::nullopt;
    }
    return static_cast<double>(newest.bytes - oldest->bytes) /
           std::chrono::duration<double>(span).count();
}
