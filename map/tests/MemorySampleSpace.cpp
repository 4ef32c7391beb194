/*
 * Backs the quick-check tests with an in-memory medium keyed by sample place. placeFor rounds a
 * position up to a sample-sized place, and writeSample and readSample map each place onto stored
 * samples according to the fake. quickCheckOf runs a whole QuickCheck over such a space.
 */
#include "MemorySampleSpace.h"

#include "engine/QuickCheck.h"

#include <cstring>

std::optional<std::int64_t> MemorySampleSpace::placeFor(std::int64_t position) const {
    constexpr auto Page = static_cast<std::int64_t>(SampleBytes);
    // Rounds up to the next multiple of SampleBytes: position 1 and position Page both give Page.
    // A sample that would end past claimed_ has no place.
    const std::int64_t place = (position + Page - 1) / Page * Page;
    return place + Page > claimed_ ? std::nullopt : std::optional(place);
}

int MemorySampleSpace::writeSample(std::int64_t place, const std::uint8_t* data) {
    if (fake_ == Fake::Limbo && place >= real_) {
        return 0;
    }
    // With WrapAround, a place at real_ + x lands on the sample stored at x and overwrites it.
    std::memcpy(medium_[fake_ == Fake::WrapAround ? place % real_ : place].data(), data,
                SampleBytes);
    return 0;
}

int MemorySampleSpace::readSample(std::int64_t placedAt, std::uint8_t* data) {
    // Zeroed first, so a never-written place, or a Limbo place at or past real_, reads back as
    // zeros instead of stale buffer bytes.
    std::memset(data, 0, SampleBytes);
    const auto stored = medium_.find(fake_ == Fake::WrapAround ? placedAt % real_ : placedAt);
    if (stored != medium_.end() && !(fake_ == Fake::Limbo && placedAt >= real_)) {
        std::memcpy(data, stored->second.data(), SampleBytes);
    }
    return 0;
}

RunResult quickCheckOf(std::int64_t claimedBytes, std::int64_t realBytes,
                       MemorySampleSpace::Fake fake) {
    MemorySampleSpace space(claimedBytes, realBytes, fake);
    QuickSettings settings;
    settings.runId = 7;
    settings.samples = 300;
    settings.resolution = claimedBytes / 100;
    RunResult result;
    result.kind = RunKind::Quick;
    result.figures.phase = RunPhase::Ended;
    result.quick.claimedBytes = claimedBytes;
    result.quick.result = QuickCheck(
                              space, settings, [](QuickPhase, double) {}, [] { return false; })
                              .run();
    return result;
}
