#include "ProgressLine.h"

#include "RunTexts.h"

#include <algorithm>

namespace {

constexpr double ShortestWriting = 1.0;

std::string percentText(const RunFigures& figures) {
    if (figures.bytesExpected <= 0) {
        return "--%";
    }
    const std::int64_t done =
        figures.phase == RunPhase::Verifying ? figures.bytesVerified : figures.bytesTested;
    const std::int64_t percent = std::clamp<std::int64_t>(done * 100 / figures.bytesExpected,
                                                          std::int64_t{0}, std::int64_t{100});
    return std::to_string(percent) + "%";
}

} // namespace

std::optional<double> secondsLeft(const LiveFigures& live) {
    const RunFigures& figures = live.figures;
    if (figures.phase == RunPhase::Ended) {
        return 0.0;
    }
    if (figures.bytesExpected <= 0 || live.writeSeconds < ShortestWriting) {
        return std::nullopt;
    }
    const std::optional<double> writeRate = rate(figures.bytesTested, live.writeSeconds);
    if (!writeRate) {
        return std::nullopt;
    }
    // Until the first read-back, reading is taken to go as fast as writing.
    const double readRate = rate(figures.bytesVerified, live.readSeconds).value_or(*writeRate);
    const auto rest = [&figures](std::int64_t done) {
        return static_cast<double>(std::max<std::int64_t>(figures.bytesExpected - done, 0));
    };
    return rest(figures.bytesTested) / *writeRate + rest(figures.bytesVerified) / readRate;
}

std::string progressLine(std::string_view driveName, const LiveFigures& live,
                         std::optional<double> recentSpeed) {
    const std::optional<double> left = secondsLeft(live);
    std::string line(driveName);
    line += ' ';
    line += phaseName(live.figures.phase);
    line += ' ' + percentText(live.figures);
    line += " | " + speedText(recentSpeed);
    line += " | " + (left ? durationText(*left) : std::string("--")) + " left";
    line += " | " + std::to_string(live.errorLines) + " errors";
    return line;
}
