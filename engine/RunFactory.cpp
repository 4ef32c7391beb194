/*
 * Builds the run a request asks for and gives it a run id, drawing a fresh one when the request
 * leaves it 0.
 */
#include "RunFactory.h"

#include "CapacityRun.h"
#include "PlainRun.h"
#include "QuickRun.h"

#include <random>

namespace {

// Content a drive kept from an earlier run must not pass for this run's.
std::uint64_t freshRunId() {
    std::random_device random;
    const std::uint64_t id = (std::uint64_t{random()} << 32) ^ random();
    // Zero is kept out because a request's 0 means draw a fresh one.
    return id != 0 ? id : 1;
}

} // namespace

std::unique_ptr<DriveRun> makeRun(const RunRequest& request, const RunSeat& seat) {
    const std::uint64_t runId = request.runId != 0 ? request.runId : freshRunId();
    switch (request.kind) {
    case RunKind::Capacity: {
        CapacitySettings settings;
        settings.runId = runId;
        settings.maxBlocksPerFile = request.settings.maxBlocksPerFile;
        return std::make_unique<CapacityRun>(seat, settings);
    }
    case RunKind::Quick:
        return std::make_unique<QuickRun>(seat, runId, request.driveHoldsFiles);
    case RunKind::Plain:
        break;
    }
    // Plain runs, and any kind the switch does not return for, end up here.
    return std::make_unique<PlainRun>(seat, request.settings);
}
