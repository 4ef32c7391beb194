#include "platform/SleepInhibitor.h"

#include <windows.h>

// The system stays awake while the thread that asked keeps its state.
struct SleepInhibitor::Lock {
    ~Lock() { SetThreadExecutionState(ES_CONTINUOUS); }
};

SleepInhibitor::SleepInhibitor(const std::string&) {
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) == 0) {
        whyNot_ = "the system did not agree to stay awake";
        return;
    }
    lock_ = std::make_unique<Lock>();
}

SleepInhibitor::~SleepInhibitor() = default;
