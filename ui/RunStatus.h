#pragma once

#include "engine/DriveRun.h"

#include <string>

// What the status labels show during a fake test or a quick check, whose runs leave the labels
// to their window: the phase and block as the plain test shows them ("Verifying block 1,234",
// "512 KB"), or the quick check's step and the share of it done ("Reading samples", "40%").
struct StatusTexts {
    std::string status1;
    std::string status2;
};
StatusTexts runStatus(const RunFigures& figures, RunKind kind);
