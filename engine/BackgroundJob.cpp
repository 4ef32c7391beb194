/*
 * Runs each job on one worker thread that sleeps on a shared condition variable until start sets
 * busy_ or the destructor sets quit_. The job runs with mutex_ released, and afterwards busy_ is
 * cleared and waiters are woken.
 */
#include "BackgroundJob.h"

#include <utility>

// thread_ is declared last, so the mutex, flags and job exist before loop starts using them.
BackgroundJob::BackgroundJob() : thread_([this] { loop(); }) {}

BackgroundJob::~BackgroundJob() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    // The worker checks busy_ before quit_, so a job started before destruction still runs to its
    // end.
    thread_.join();
}

void BackgroundJob::start(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void BackgroundJob::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

bool BackgroundJob::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return !busy_; });
}

void BackgroundJob::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || busy_; });
        if (busy_) {
            std::function<void()> job = std::move(job_);
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        } else {
            return;
        }
    }
}
