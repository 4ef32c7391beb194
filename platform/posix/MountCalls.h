#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

// The answer of a call on a mount, once the call has returned.
template <typename Result> class MountAnswer {
public:
    void set(Result result) {
        {
            const std::lock_guard lock(mutex_);
            result_ = std::move(result);
        }
        ready_.notify_all();
    }
    // The answer, or nullopt when the call had not returned by deadline.
    std::optional<Result> waitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        ready_.wait_until(lock, deadline, [this] { return result_.has_value(); });
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<Result> result_;
};

// Calls on mount roots that may never answer (a FUSE volume whose daemon is stopped, a hard NFS
// mount whose server has gone), each on a worker thread, so that the caller can stop waiting. A
// mount is busy until its call returns, and no second call on a busy mount starts: one that never
// answers holds one thread however often it is asked.
class MountCalls {
public:
    // The process's calls. It lives until the process ends, as calls may outlive any caller.
    static MountCalls& shared();

    // Starts call on mountPath's behalf; nullptr, without calling, while mountPath is busy.
    template <typename Result>
    std::shared_ptr<MountAnswer<Result>> start(const std::string& mountPath,
                                               std::function<Result()> call) {
        auto answer = std::make_shared<MountAnswer<Result>>();
        const bool started =
            startWork(mountPath, [answer, call = std::move(call)] { answer->set(call()); });
        return started ? answer : nullptr;
    }

    // Calls on mountPath's behalf and waits until deadline; nullopt when the call has not returned
    // by then or mountPath is busy.
    template <typename Result>
    std::optional<Result> ask(const std::string& mountPath,
                              std::chrono::steady_clock::time_point deadline,
                              std::function<Result()> call) {
        const auto answer = start(mountPath, std::move(call));
        return answer ? answer->waitUntil(deadline) : std::nullopt;
    }

    // Whether a call on mountPath has not returned yet.
    bool busy(const std::string& mountPath);

private:
    bool startWork(const std::string& mountPath, std::function<void()> work);
    void finished(const std::string& mountPath);

    std::mutex mutex_;
    std::set<std::string> busy_;
};
