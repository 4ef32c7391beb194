#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A login manager on a private bus of its own, for the tests of the sleep lock: it starts
// dbus-daemon, points DBUS_SYSTEM_BUS_ADDRESS at it and answers Inhibit with one end of a pipe,
// whose other end tells whether the lock is still held. One serves the whole test program, since
// the bus library reads the address once; unavailableReason() says why there is none.
class FakeLoginManager {
public:
    struct Request {
        std::string what;
        std::string who;
        std::string why;
        std::string mode;
    };

    static FakeLoginManager& instance();
    static std::string unavailableReason();

    // Locks given and not yet released.
    int locksHeld();
    std::vector<Request> requests();

    FakeLoginManager(const FakeLoginManager&) = delete;
    FakeLoginManager& operator=(const FakeLoginManager&) = delete;

private:
    FakeLoginManager();
    ~FakeLoginManager();
    void serve(const std::string& address);
    void answer(void* connection, void* message);

    pid_t daemon_ = -1;
    std::string whyNot_;
    std::thread server_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> ready_ = false;
    std::mutex mutex_;
    std::vector<int> lockEnds_; // the read ends of the pipes whose write ends were given
    std::vector<Request> requests_;
};
