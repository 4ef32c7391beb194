#pragma once

#include "engine/RunProgress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Figures as the command line shows them; independent of the locale. MB is 1,000,000 bytes, as
// drives are sold and as sizeText counts.

// "45.3 MB/s"; "-- MB/s" when the speed is not known.
std::string speedText(std::optional<double> bytesPerSecond);

// "0 s", "59 s", "3 min 20 s", "2 h 05 min"; whole seconds, rounded down.
std::string durationText(double seconds);

// bytes / seconds, or nullopt when nothing was done or no time has passed.
std::optional<double> rate(std::int64_t bytes, double seconds);

// "writing", "flushing", "verifying" or "ended".
std::string_view phaseName(RunPhase phase);
