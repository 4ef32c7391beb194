#pragma once

#include <chrono>

// Paces a run's pauses for events. Labels are repainted at screen rate; events are handled at
// most every 4 ms, which no user can tell from every pause and which keeps the event loop's cost
// small beside a batch of blocks on a fast drive; a pause slower than that handles them every
// time, so Abort and Quit still act at the next pause.
class EventPacer {
public:
    using Clock = std::chrono::steady_clock;

    bool labelsDue(Clock::time_point now) { return due(now, lastLabels_, LabelInterval); }
    bool eventsDue(Clock::time_point now) { return due(now, lastEvents_, EventInterval); }

private:
    static constexpr Clock::duration LabelInterval = std::chrono::milliseconds(16);
    static constexpr Clock::duration EventInterval = std::chrono::milliseconds(4);

    static bool due(Clock::time_point now, Clock::time_point& last, Clock::duration interval) {
        if (now - last < interval) {
            return false;
        }
        last = now;
        return true;
    }

    Clock::time_point lastLabels_{};
    Clock::time_point lastEvents_{};
};
