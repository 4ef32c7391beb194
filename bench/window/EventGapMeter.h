#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Measures how long the window goes without handling its events: a timer due every 10 ms notes
// the longest time between two of its ticks, from start() to largestGapMs().
class EventGapMeter {
public:
    EventGapMeter();
    void start();
    // The longest time between two ticks, or from start() to the first or from the last to now.
    double largestGapMs();

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 largestNs_ = 0;
};
