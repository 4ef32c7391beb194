/*
 * Formats speeds, durations and phase names for the command line, and computes rates that are
 * nullopt when unknown so that the texts can show dashes.
 */
#include "RunTexts.h"

#include "util/IntToStrWithCommas.h"
#include "util/SizeText.h"

#include <cmath>

namespace {

std::string twoDigits(std::int64_t value) {
    // Pads to two digits, so 5 minutes shows as 05.
    return (value < 10 ? "0" : "") + std::to_string(value);
}

} // namespace

std::string speedText(std::optional<double> bytesPerSecond) {
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0) {
        return "-- MB/s";
    }
    // Rounds to tenths of an MB before splitting the number, so 45,349,999 B/s gives 453 tenths,
    // shown as 45.3 MB/s. The whole part gets thousands commas.
    const auto tenths = static_cast<std::int64_t>(std::llround(*bytesPerSecond * 10 / BytesPerMB));
    return IntToStrWithCommas(tenths / 10) + "." + std::to_string(tenths % 10) + " MB/s";
}

std::string durationText(double seconds) {
    // Negative, zero, infinite or NaN seconds all show as 0 s, and fractions are dropped.
    const auto whole = seconds > 0 && std::isfinite(seconds) ? static_cast<std::int64_t>(seconds)
                                                             : std::int64_t{0};
    const std::int64_t hours = whole / 3600;
    // Minutes within the hour: 7,530 s gives 2 h and 5 min, shown as 2 h 05 min.
    const std::int64_t minutes = whole / 60 % 60;
    if (hours > 0) {
        return std::to_string(hours) + " h " + twoDigits(minutes) + " min";
    }
    if (minutes > 0) {
        return std::to_string(minutes) + " min " + twoDigits(whole % 60) + " s";
    }
    return std::to_string(whole) + " s";
}

std::optional<double> rate(std::int64_t bytes, double seconds) {
    // Zero or negative on either side gives nullopt, so there is no division by zero and no
    // negative speed.
    if (seconds <= 0 || bytes <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(bytes) / seconds;
}

std::string_view phaseName(RunPhase phase) {
    switch (phase) {
    case RunPhase::Writing:
        return "writing";
    case RunPhase::Flushing:
        return "flushing";
    case RunPhase::Verifying:
        return "verifying";
    case RunPhase::Ended:
        break;
    }
    // Ended, and any value not listed, gives ended.
    return "ended";
}
