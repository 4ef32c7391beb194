#pragma once

#include "BackgroundJob.h"

#include <functional>

// Runs a call that cannot be cut short, such as the system's flush of a file at a slow drive's
// pace, on a thread of its own, and calls poll on the caller's thread about every 10 ms until it
// returns, so that a window goes on handling its events. Gives the call's result code.
class CallBeside {
public:
    int run(const std::function<int()>& call, const std::function<void()>& poll);

private:
    BackgroundJob job_;
};
