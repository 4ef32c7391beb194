#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <utility>

namespace {

// Lock-free, so that the handler may set it and every run's thread may read it.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void recordStopSignal(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

void handle(int signal) {
    struct sigaction action {};
    action.sa_handler = recordStopSignal;
    // Both signals are held off while one is recorded, so the first one is kept. SA_RESTART
    // keeps a signal from failing the file operation it arrives in.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

} // namespace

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
