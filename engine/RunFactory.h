#pragma once

#include "DriveRun.h"

#include <cstdint>
#include <memory>

struct RunRequest {
    RunKind kind = RunKind::Plain;
    RunSettings settings; // the plain run's; the capacity test takes its block limit
    // Tells this run's content from an earlier run's left on the drive; 0 draws a fresh one.
    std::uint64_t runId = 0;
    // The drive holds files besides test files: the quick check writes as little as it can
    // before a fake shows itself.
    bool driveHoldsFiles = false;
};

// A run of the kind asked for, seated on its window, files and progress; not yet started.
std::unique_ptr<DriveRun> makeRun(const RunRequest& request, const RunSeat& seat);
