#pragma once

#include <memory>
#include <string>

// Keeps the machine from going to sleep, by itself or when idle, while it lives: a run of hours
// must not be cut short by a laptop's idle timer, after which the drive has usually been reset.
// Where the system keeps no such lock (no login manager answers, as in a container), the machine
// may sleep and whyNot() says why. Taken and released on one thread.
class SleepInhibitor {
public:
    // why: what the lock is for, as the system lists it ("Orvalin tests E: (/media/E)").
    explicit SleepInhibitor(const std::string& why);
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    bool held() const { return whyNot_.empty(); }
    const std::string& whyNot() const { return whyNot_; }

private:
    struct Lock;
    std::unique_ptr<Lock> lock_;
    std::string whyNot_;
};
