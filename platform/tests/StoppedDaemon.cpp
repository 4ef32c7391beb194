/*
 * Freezes a process with SIGSTOP and makes sure a SIGCONT follows, sent by resume or by a forked
 * watchdog. The watchdog polls the read end of a pipe whose write end only this process holds. It
 * wakes to send SIGCONT when that end is closed or the limit passes.
 */
#include "StoppedDaemon.h"

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs in the forked watchdog: only async-signal-safe calls.
[[noreturn]] void watch(int lifeline, int pid, std::chrono::seconds limit) {
    pollfd end{lifeline, POLLIN, 0};
    ::poll(&end, 1, static_cast<int>(std::chrono::milliseconds(limit).count()));
    ::kill(pid, SIGCONT);
    ::_exit(0);
}

} // namespace

StoppedDaemon::StoppedDaemon(int pid, std::chrono::seconds limit) : pid_(pid) {
    int ends[2];
    if (pid <= 0 || ::pipe(ends) != 0) {
        return;
    }
    watchdog_ = ::fork();
    if (watchdog_ == 0) {
        ::close(ends[1]);
        watch(ends[0], pid, limit);
    }
    ::close(ends[0]);
    lifeline_ = ends[1];
    // If fork or SIGSTOP failed, resume sends SIGCONT, closes the lifeline and sets watchdog_ to
    // -1, so stopped() reports false.
    if (watchdog_ < 0 || ::kill(pid, SIGSTOP) != 0) {
        resume();
    }
}

StoppedDaemon::~StoppedDaemon() {
    resume();
}

void StoppedDaemon::resume() {
    if (lifeline_ < 0) {
        return;
    }
    ::kill(pid_, SIGCONT);
    ::close(lifeline_);
    lifeline_ = -1;
    if (watchdog_ > 0) {
        ::waitpid(watchdog_, nullptr, 0);
    }
    watchdog_ = -1;
}
