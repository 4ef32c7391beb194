/*
 * A watcher thread waits up to the limit for the destructor to cancel it; if no cancel comes, it
 * sets expired_ and runs onExpiry with the mutex released.
 */
#include "Deadline.h"

#include <utility>

Deadline::Deadline(std::chrono::seconds limit, std::function<void()> onExpiry)
    : watcher_([this, limit, action = std::move(onExpiry)] {
          std::unique_lock lock(mutex_);
          if (wake_.wait_for(lock, limit, [this] { return cancelled_; })) {
              return;
          }
          expired_ = true;
          // expired() locks the same mutex, so onExpiry can call it without a deadlock.
          lock.unlock();
          action();
      }) {}

Deadline::~Deadline() {
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

bool Deadline::expired() const {
    const std::lock_guard lock(mutex_);
    return expired_;
}
