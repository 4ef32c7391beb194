#pragma once

#include "engine/DriveRun.h"
#include "engine/SampleSpace.h"

#include <array>
#include <cstdint>
#include <map>

// A drive in memory for the quick check, by device offset: it claims claimedBytes and stores
// realBytes of them; beyond, writes wrap onto the real part, or vanish (limbo), as the fake says.
class MemorySampleSpace : public SampleSpace {
public:
    enum class Fake { None, WrapAround, Limbo };

    MemorySampleSpace(std::int64_t claimedBytes, std::int64_t realBytes, Fake fake)
        : claimed_(claimedBytes), real_(realBytes), fake_(fake) {}

    std::int64_t firstPosition() const override { return First; }
    std::int64_t endPosition() const override { return claimed_; }
    bool deviceOffsets() const override { return true; }
    std::int64_t positionSlack() const override { return 0; }
    bool placesLater() const override { return true; }
    std::optional<std::int64_t> placeFor(std::int64_t position) const override;
    int writeSample(std::int64_t place, const std::uint8_t* data) override;
    int settle() override { return 0; }
    int push(std::int64_t, std::int64_t) override { return 0; }
    std::int64_t pushBytes() const override { return 0; }
    int readSample(std::int64_t placedAt, std::uint8_t* data) override;

private:
    static constexpr std::int64_t First = 1024 * 1024; // the file system lies below

    std::int64_t claimed_;
    std::int64_t real_;
    Fake fake_;
    std::map<std::int64_t, std::array<std::uint8_t, SampleBytes>> medium_;
};

// A whole quick check of such a drive, as a run's result of kind Quick.
RunResult quickCheckOf(std::int64_t claimedBytes, std::int64_t realBytes,
                       MemorySampleSpace::Fake fake);
