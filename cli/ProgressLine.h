#pragma once

#include "RecentSpeed.h"
#include "engine/DriveRun.h"
#include "results/RunRecorder.h"

#include <optional>
#include <string>
#include <string_view>

// The live line of one drive's run of any kind, from its figures as they come in.
class ProgressLine {
public:
    using Clock = RecentSpeed::Clock;

    ProgressLine(std::string driveName, RunKind kind) : name_(std::move(driveName)), kind_(kind) {}

    // The line for the figures seen at now.
    std::string text(const LiveFigures& live, Clock::time_point now);

private:
    std::string name_;
    RunKind kind_;
    RecentSpeed speed_;
    std::optional<QuickPhase> quickPhase_;
    Clock::time_point quickPhaseStart_{};
};

// Seconds the run still needs for the rest of its expected bytes, writing and reading back at
// its average speeds so far; nullopt until it has written for a second.
std::optional<double> secondsLeft(const LiveFigures& live);

// One line such as "E: (/media/ann/STICK) writing 45% | 12.3 MB/s | 3 min 20 s left | 0 errors":
// the phase, the percent of the expected bytes the phase has gone through, the speed over the
// last seconds, the time left and the errors so far. Unknown figures show as "--".
std::string progressLine(std::string_view driveName, const LiveFigures& live,
                         std::optional<double> recentSpeed);

// "E: (/media/ann/STICK) quick: reading samples 45% | 3 s left".
std::string quickProgressLine(std::string_view driveName, QuickPhase phase, double fraction,
                              std::optional<double> secondsLeft);
