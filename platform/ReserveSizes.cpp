/*
 * Sizes from free bytes: a push of free/16 in whole MiB, clamped to 1 to 64 MiB (320 MiB free
 * gives 20), and headroom of 1 MiB plus free/256.
 */
#include "QuickReservation.h"

#include <algorithm>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

} // namespace

std::int64_t cachePushBytes(std::int64_t freeBytes) {
    return std::clamp<std::int64_t>(freeBytes / 16 / MiB * MiB, MiB, 64 * MiB);
}

std::int64_t reserveHeadroom(std::int64_t freeBytes) {
    return MiB + freeBytes / 256;
}
