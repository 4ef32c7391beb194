/*
 * Turns a run's figures into the two status label texts. For a quick check these are its step and
 * the floored percent of quickDone. For other runs they are the writing or verifying action with
 * the block number, and that block's byte offset in B, KB or MB.
 */
#include "RunStatus.h"

#include "engine/RunSettings.h"
#include "util/IntToStrWithCommas.h"

#include <cmath>

namespace {

constexpr std::int64_t KB = 1024;
constexpr std::int64_t MB = KB * KB;

// Narrowing breaks to the return after the switch, and that return also answers any value the
// cases do not name.
std::string quickStep(QuickPhase phase) {
    switch (phase) {
    case QuickPhase::Writing:
        return "Writing samples";
    case QuickPhase::Pushing:
        return "Pushing the cache out";
    case QuickPhase::Reading:
        return "Reading samples";
    case QuickPhase::Narrowing:
        break;
    }
    return "Narrowing the capacity";
}

std::string positionText(std::int64_t position) {
    // The comparison is strict and the units truncate. Exactly 1,048,576 bytes shows as 1,024 KB,
    // and 1,572,864 bytes shows as 1 MB.
    if (position > MB) {
        return IntToStrWithCommas(position / MB) + " MB";
    }
    if (position > KB) {
        return IntToStrWithCommas(position / KB) + " KB";
    }
    return IntToStrWithCommas(position) + " B";
}

} // namespace

StatusTexts runStatus(const RunFigures& figures, RunKind kind) {
    if (kind == RunKind::Quick) {
        // floor makes 0.999 show 99%, not 100%, and a quickDone of 0.4 shows 40%.
        const auto percent = static_cast<int>(std::floor(figures.quickDone * 100));
        return {quickStep(figures.quickPhase), std::to_string(percent) + "%"};
    }
    const char* action =
        figures.phase == RunPhase::Verifying ? "Verifying block " : "Writing block ";
    // The second text is where the block starts, which is block times BlockBytes.
    return {action + IntToStrWithCommas(figures.block), positionText(figures.block * BlockBytes)};
}
