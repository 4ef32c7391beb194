#pragma once

#include <chrono>

// Stops a FUSE daemon, as a network server that has gone away leaves a hard mount: every call on
// its mount waits until the daemon goes on. Destruction lets it go on; so does a watchdog process
// once this process ends or the time limit has passed, so that a test that crashes or hangs
// leaves no mount behind that would stop other tests and the machine.
class StoppedDaemon {
public:
    explicit StoppedDaemon(int pid, std::chrono::seconds limit = std::chrono::seconds(60));
    ~StoppedDaemon();
    StoppedDaemon(const StoppedDaemon&) = delete;
    StoppedDaemon& operator=(const StoppedDaemon&) = delete;

    // Whether the daemon was stopped and its watchdog started.
    bool stopped() const { return watchdog_ > 0; }
    // Lets the daemon go on; its mount answers again.
    void resume();

private:
    int pid_;
    int watchdog_ = -1;
    int lifeline_ = -1; // closed by resume or by this process's end, which wakes the watchdog
};
