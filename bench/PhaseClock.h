#pragma once

#include "engine/RunProgress.h"

#include <chrono>

// Notes when a run first starts verifying, from its figures, to split its time into the cycle
// and the verification.
class PhaseClock : public RunProgress {
public:
    void progressed(const RunFigures& figures) override {
        if (figures.phase == RunPhase::Verifying && !verified()) {
            verifyStart = std::chrono::steady_clock::now();
        }
    }
    bool verified() const { return verifyStart != std::chrono::steady_clock::time_point{}; }

    std::chrono::steady_clock::time_point verifyStart{};
};
