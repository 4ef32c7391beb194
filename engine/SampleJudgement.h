#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// One sample as it was read back.
struct SampleReading {
    std::int64_t position = 0;
    bool held = false;                  // read back exactly as written
    std::optional<std::size_t> holdsOf; // index of the sample whose content it holds instead
};

// What the samples say of the drive. A sample holding another sample's content shares its
// storage with it. Of the samples sharing one storage, only the lowest has it for its own, as on
// a drive that wraps its upper addresses onto the lower ones: the others lie beyond the usable
// part, whichever of them the storage holds. A sample lost otherwise lies beyond it too.
struct SampleJudgement {
    std::int64_t lost = 0; // samples that did not read back as written
    // The lowest sample beyond the usable part, and where the highest sample below it ends (or
    // firstPosition when there is none). firstBeyond is nullopt when every sample is usable.
    std::optional<std::int64_t> firstBeyond;
    std::int64_t lastUsableEnd = 0;
    // The shortest distance between two samples sharing storage: the period at which the
    // drive wraps around, so that only that much of it is real; nullopt when none share.
    std::optional<std::int64_t> aliasDistance;
};

// Judges readings (any order, distinct positions) of samples of sampleBytes placed from
// firstPosition on.
SampleJudgement judgeSamples(const std::vector<SampleReading>& readings, std::int64_t firstPosition,
                             std::int64_t sampleBytes);
