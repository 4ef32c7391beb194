#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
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

void setHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void handle(int signal) {
    // Both signals are held off while one is recorded, so the first one is kept. SA_RESTART
    // keeps a signal from failing the file operation it arrives in.
    setHandler(signal, recordStopSignal, SA_RESTART);
}

} // namespace

void endAtOnceOnStopSignals(const std::function<std::string(int signal)>& lineFor) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    // No handler may read the lines while they are made.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    interruptLine = lineFor(SIGINT) + "\n";
    terminateLine = lineFor(SIGTERM) + "\n";
    setHandler(SIGINT, endAtOnce, 0);
    setHandler(SIGTERM, endAtOnce, 0);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void installStopSignals() {
    handle(SIGINT);
    handle(SIGTERM);
    std::signal(SIGPIPE, SIG_IGN);
}

int receivedStopSignal() {
    return firstSignal.load();
}

std::thread threadWithoutStopSignals(std::function<void()> body) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    // The new thread starts with the mask of the thread that makes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}
