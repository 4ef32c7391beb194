/*
 * start resets the figures and starts the clock and a precise 10 ms timer, and each tick keeps the
 * longest gap. largestGapMs ticks once more so the gap up to now counts, then stops the timer.
 */
#include "EventGapMeter.h"

#include <algorithm>

EventGapMeter::EventGapMeter() {
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void EventGapMeter::start() {
    largestNs_ = 0;
    lastNs_ = 0;
    clock_.start();
    timer_.start();
}

double EventGapMeter::largestGapMs() {
    tick();
    timer_.stop();
    return static_cast<double>(largestNs_) / 1e6;
}

void EventGapMeter::tick() {
    const qint64 now = clock_.nsecsElapsed();
    largestNs_ = std::max(largestNs_, now - lastNs_);
    lastNs_ = now;
}
