#include "platform/StopSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <string>
#include <utility>

namespace {

// The numbers of the POSIX signals that stand for the console's events, so that the runs and the
// exit codes are the same on both systems: 130 for Ctrl-C, 143 for a closed console or logoff.
constexpr int Interrupt = 2;
constexpr int Terminate = 15;
// Windows ends the process once the handler of a close, logoff or shutdown returns, and after
// five seconds at the latest; the runs get this long to write their closing lines.
constexpr DWORD ClosingGrace = 4500;

std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void record(int signal) {
    int none = 0;
    firstSignal.compare_exchange_strong(none, signal);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        record(Interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        record(Terminate);
        Sleep(ClosingGrace);
        return TRUE;
    default:
        return FALSE;
    }
}

// The lines the process ends with before a run, and whether a run's handler has taken over.
std::string interruptLine;
std::string terminateLine;
std::atomic<bool> recording{false};

BOOL WINAPI endAtOnce(DWORD event) {
    if (recording.load()) {
        return FALSE; // the run's handler answers
    }
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const std::string& line = interrupt ? interruptLine : terminateLine;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    ExitProcess(static_cast<UINT>(128 + (interrupt ? Interrupt : Terminate)));
}

} // namespace

// The console's events come on a thread of their own: the lines are made before the handler
// that reads them is installed.
void endAtOnceOnStopSignals(const std::function<std::string(int signal)>& lineFor) {
    interruptLine = lineFor(Interrupt) + "\r\n";
    terminateLine = lineFor(Terminate) + "\r\n";
    SetConsoleCtrlHandler(endAtOnce, TRUE);
}

// The console's events arrive on a thread of their own, so no thread needs to keep them off.
void installStopSignals() {
    recording = true;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int receivedStopSignal() {
    return firstSignal.load();
}

std::thread threadWithoutStopSignals(std::function<void()> body) {
    return std::thread(std::move(body));
}
