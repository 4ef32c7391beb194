#pragma once

#include "Verdict.h"
#include "engine/DriveRun.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// What a quick check came to, with what the verdict needs besides.
struct QuickOutcome {
    QuickFindings findings;
    std::string failure; // what ended the check before its verdict, for the user; empty for none
    int stopSignal = 0;
    bool stoppedInWindow = false; // by Abort or Quit, the window's Ctrl-C
    double seconds = 0;
};

// Why the check could not come to a verdict, in the user's words; empty when it could.
// errorText gives the system's text for a result code.
std::string quickFailure(const QuickFindings& findings,
                         const std::function<std::string(int code)>& errorText);

// What a quick check came to, from its findings and the facts of its run: failure says what else
// ended it (empty for nothing), failureCode the result code of a test file that could not be
// created or closed, when facts.abandoned.
QuickOutcome quickOutcomeOf(const QuickFindings& findings, const RunFacts& facts,
                            const std::string& failure, int failureCode);

// The usable capacity's bounds as the verdict gives them: [low, high], high nullopt when every
// sample held.
struct CapacityBounds {
    std::int64_t low = 0;
    std::optional<std::int64_t> high;
};
CapacityBounds capacityBounds(const QuickFindings& findings);

// PASS when every sample held, FAIL with the share lost and the usable capacity, STOPPED on a
// signal (128 + it), NOT TESTED when the check could not run through; a sample that could not
// be written because the device failed is a FAIL.
Verdict quickVerdict(const QuickOutcome& outcome);
