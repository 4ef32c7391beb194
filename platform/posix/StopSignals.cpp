#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Lock-free, so that the handler may set it and every run's thread may read it.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void recordStopSignal(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

// The lines the process ends with before a run: made before the handler may use them, and kept
// as plain bytes, since the handler may only write() them.
std::string interruptLine;
std::string terminateLine;

extern "C" void endAtOnce(int signal) {
    const std::string& line = signal == SIGINT ? interruptLine : terminateLine;
    const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
    ::_exit(128 + signal);
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Runs body with both stop signals held off on this thread.
template <typename Body> void withStopSignalsHeld(Body body) {
    const sigset_t stopSignals = stopSignalSet();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    body();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Both signals are held off while the handler runs, so the first one is the one recorded.
void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = stopSignalSet();
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

} // namespace

void endAtOnceOnStopSignals(const std::function<std::string(int signal)>& lineFor) {
    // No handler may read the lines while they are made.
    withStopSignalsHeld([&lineFor] {
        interruptLine = lineFor(SIGINT) + "\n";
        terminateLine = lineFor(SIGTERM) + "\n";
        setHandler(SIGINT, endAtOnce, 0);
        setHandler(SIGTERM, endAtOnce, 0);
    });
}

// SA_RESTART keeps a signal from failing the file operation it arrives in.
void installStopSignals() {
    setHandler(SIGINT, recordStopSignal, SA_RESTART);
    setHandler(SIGTERM, recordStopSignal, SA_RESTART);
    std::signal(SIGPIPE, SIG_IGN);
}

int receivedStopSignal() {
    return firstSignal.load();
}

std::thread threadWithoutStopSignals(std::function<void()> body) {
    std::thread thread;
    // The new thread starts with the mask of the thread that makes it.
    withStopSignalsHeld([&] { thread = std::thread(std::move(body)); });
    return thread;
}
