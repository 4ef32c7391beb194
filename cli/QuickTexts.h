#pragma once

#include "QuickCheck.h"
#include "SizeText.h"
#include "Verdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a quick check came to, with what the verdict needs besides.
struct QuickOutcome {
    QuickResult result;
    std::int64_t claimedBytes = 0;
    bool deviceOffsets = true;  // positions are device offsets, else allocation order
    std::int64_t slack = 0;     // how far a device offset may lie above its position
    std::int64_t spanBytes = 0; // the reserved space the samples were spread over
    std::string failure;        // the error that ended the check early, for the user
    int stopSignal = 0;
    double seconds = 0;
};

// The usable capacity's bounds as the verdict gives them: [low, high], high nullopt when every
// sample held.
struct CapacityBounds {
    std::int64_t low = 0;
    std::optional<std::int64_t> high;
};
CapacityBounds capacityBounds(const QuickOutcome& outcome);

// PASS when every sample held, FAIL with the share lost and the usable capacity, STOPPED on a
// signal (128 + it), NOT TESTED when the check could not run through; a sample that could not
// be written because the device failed is a FAIL.
Verdict quickVerdict(const QuickOutcome& outcome, bool deviceFailed);

// "E: (/media/ann/STICK) quick: reading samples 45% | 3 s left".
std::string quickProgressLine(std::string_view driveName, QuickPhase phase, double fraction,
                              std::optional<double> secondsLeft);
