#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs one job at a time beside its owner, so that generating or checking the
// next chunk of content overlaps the system's copy of this one. The job must touch nothing the
// owner uses until wait() returns.
class BackgroundJob {
public:
    BackgroundJob();
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Starts job; the previous one must have been waited for.
    void start(std::function<void()> job);
    // Returns once the job started last has ended; at once when none runs.
    void wait();
    // Waits for that job at most timeout; true once it has ended.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};
