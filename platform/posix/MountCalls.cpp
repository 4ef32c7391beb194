/*
 * Runs each call on a detached thread and tracks, under one mutex, the mount paths whose calls
 * have not returned, so a hanging call holds only its own thread.
 */
#include "MountCalls.h"

#include <system_error>
#include <thread>

MountCalls& MountCalls::shared() {
    // Never destroyed: a worker still waiting on a mount at exit must find it intact.
    static auto* calls = new MountCalls;
    return *calls;
}

bool MountCalls::busy(const std::string& mountPath) {
    const std::lock_guard lock(mutex_);
    return busy_.contains(mountPath);
}

bool MountCalls::startWork(const std::string& mountPath, std::function<void()> work) {
    {
        const std::lock_guard lock(mutex_);
        if (!busy_.insert(mountPath).second) {
            return false;
        }
    }
    try {
        std::thread([this, mountPath, work = std::move(work)] {
            work();
            finished(mountPath);
        }).detach();
    } catch (const std::system_error&) {
        finished(mountPath);
        return false;
    }
    return true;
}

void MountCalls::finished(const std::string& mountPath) {
    const std::lock_guard lock(mutex_);
    busy_.erase(mountPath);
}
