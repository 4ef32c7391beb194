#pragma once

#include "RunRecorder.h"

#include <optional>
#include <string>
#include <string_view>

// Seconds the run still needs for the rest of its expected bytes, writing and reading back at
// its average speeds so far; nullopt until it has written for a second.
std::optional<double> secondsLeft(const LiveFigures& live);

// One line such as "E: (/media/ann/STICK) writing 45% | 12.3 MB/s | 3 min 20 s left | 0 errors":
// the phase, the percent of the expected bytes the phase has gone through, the speed over the
// last seconds, the time left and the error lines so far. Unknown figures show as "--".
std::string progressLine(std::string_view driveName, const LiveFigures& live,
                         std::optional<double> recentSpeed);
