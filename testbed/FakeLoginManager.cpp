#include "FakeLoginManager.h"

#include <dbus/dbus.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The address dbus-daemon prints on the pipe once it listens; empty when it does not start.
std::string startDaemon(pid_t& pid) {
    int out[2];
    if (::pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon prints its address on descriptor 3, which is the pipe's write end in the child.
    posix_spawn_file_actions_adddup2(&actions, out[1], 3);
    // A test killed before it ends must not leave the daemon holding its output open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=3", nullptr};
    const int spawned = posix_spawnp(&pid, "dbus-daemon", &actions, nullptr,
                                     const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string address;
    char c = 0;
    // The parent's copy of the write end is already closed, so a daemon that exits without
    // printing ends this loop with EOF instead of blocking it.
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n') {
        address += c;
    }
    ::close(out[0]);
    if (spawned != 0) {
        // With -1, the destructor neither signals nor waits on a process that never started.
        pid = -1;
    }
    return address;
}

std::string stringArgument(DBusMessageIter& args) {
    // A missing or non-string argument reads as empty, and the iterator still advances so the
    // later fields keep their places.
    const char* text = "";
    if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) {
        dbus_message_iter_get_basic(&args, &text);
    }
    dbus_message_iter_next(&args);
    return text;
}

} // namespace

FakeLoginManager& FakeLoginManager::instance() {
    static FakeLoginManager manager;
    return manager;
}

std::string FakeLoginManager::unavailableReason() {
    return instance().whyNot_;
}

FakeLoginManager::FakeLoginManager() {
    const std::string address = startDaemon(daemon_);
    if (address.empty()) {
        whyNot_ = "dbus-daemon cannot be started here (Debian package dbus-daemon)";
        return;
    }
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    server_ = std::thread([this, address] { serve(address); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the flag that serve sets once the name is owned, and gives up after ten seconds.
    while (!ready_ && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ready_) {
        whyNot_ = "the fake login manager did not get its name on the private bus";
    }
}

FakeLoginManager::~FakeLoginManager() {
    // serve checks stop_ between read_write calls of at most 20 ms, so the join returns soon
    // after.
    stop_ = true;
    if (server_.joinable()) {
        server_.join();
    }
    // daemon_ stays -1 when spawning failed.
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }
    for (const int fd : lockEnds_) {
        ::close(fd);
    }
}

void FakeLoginManager::serve(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_connection_open_private(address.c_str(), &error);
    if (bus == nullptr || !dbus_bus_register(bus, &error) ||
        dbus_bus_request_name(bus, "org.freedesktop.login1", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        dbus_error_free(&error);
        return;
    }
    ready_ = true;
    // read_write returns false once the connection is closed, which also ends the loop.
    while (!stop_ && dbus_connection_read_write(bus, 20)) {
        while (DBusMessage* message = dbus_connection_pop_message(bus)) {
            if (dbus_message_is_method_call(message, "org.freedesktop.login1.Manager", "Inhibit")) {
                answer(bus, message);
            }
            dbus_message_unref(message);
        }
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

void FakeLoginManager::answer(void* connection, void* call) {
    auto* bus = static_cast<DBusConnection*>(connection);
    auto* message = static_cast<DBusMessage*>(call);
    DBusMessageIter args;
    Request request;
    if (dbus_message_iter_init(message, &args)) {
        request.what = stringArgument(args);
        request.who = stringArgument(args);
        request.why = stringArgument(args);
        request.mode = stringArgument(args);
    }
    // Each Inhibit call gets a fresh pipe, so every lock is counted on its own.
    int lock[2];
    if (::pipe(lock) != 0) {
        return;
    }
    DBusMessage* reply = dbus_message_new_method_return(message);
    // The reply takes a copy of the descriptor: the lock is then the caller's alone.
    dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &lock[1], DBUS_TYPE_INVALID);
    ::close(lock[1]);
    {
        // The read end is recorded before the reply is sent, so a caller never holds a lock that
        // locksHeld cannot see.
        const std::lock_guard guard(mutex_);
        requests_.push_back(request);
        lockEnds_.push_back(lock[0]);
    }
    dbus_connection_send(bus, reply, nullptr);
    dbus_connection_flush(bus);
    dbus_message_unref(reply);
}

int FakeLoginManager::locksHeld() {
    const std::lock_guard guard(mutex_);
    int held = 0;
    for (const int fd : lockEnds_) {
        pollfd end{fd, POLLIN, 0};
        // A read end reports POLLHUP once every write end is closed. Anything else, poll errors
        // included, counts as held.
        held += ::poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0 ? 0 : 1;
    }
    return held;
}

std::vector<FakeLoginManager::Request> FakeLoginManager::requests() {
    const std::lock_guard guard(mutex_);
    // Returns a copy, so callers can read it while the server keeps adding.
    return requests_;
}
