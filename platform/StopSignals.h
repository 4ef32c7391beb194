#pragma once

#include <functional>
#include <string>
#include <thread>

// Until installStopSignals, SIGINT and SIGTERM (Windows: the console's Ctrl-C and close events)
// end the process at once, with status 128 + the signal, after writing lineFor(signal) and a
// newline to standard error: for the time before a run, when nothing was written. Called once.
void endAtOnceOnStopSignals(const std::function<std::string(int signal)>& lineFor);

// From this call on, SIGINT and SIGTERM no longer end the process: they are recorded, and the
// runs stop at their next look at them. Repeating a signal changes nothing. SIGPIPE is ignored,
// so that a reader going away fails the write instead of killing the process mid-block.
void installStopSignals();

// The first stop signal received, 0 while none has come. Safe from any thread.
int receivedStopSignal();

// Starts a thread that never receives the stop signals: they go to the threads that can take
// them one at a time, so the first signal sent is the one recorded.
std::thread threadWithoutStopSignals(std::function<void()> body);
