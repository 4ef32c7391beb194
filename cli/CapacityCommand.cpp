#include "CapacityCommand.h"

#include "CapacityRun.h"

#include <random>

std::function<void(RunWindow&, FileService&, const TimeTextSource&, RunProgress&)>
capacityEngine() {
    return [](RunWindow& window, FileService& files, const TimeTextSource& timeText,
              RunProgress& progress) {
        std::random_device random;
        CapacitySettings settings;
        // Content a drive kept from an earlier run must not pass for this run's.
        settings.runId = (std::uint64_t{random()} << 32) ^ random();
        CapacityRun(window, files, timeText, settings, &progress).execute();
    };
}
