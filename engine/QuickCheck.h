#pragma once

#include "RunProgress.h"
#include "SampleSpace.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct QuickSettings {
    std::uint64_t runId = 0;
    int samples = 1000; // at least this many placed evenly at first
    // The boundary between usable and lost is narrowed until it is known to this many bytes.
    std::int64_t resolution = 64 * 1024 * 1024;
    int samplesPerRound = 15; // placed evenly across the boundary in each narrowing round
    // The drive holds files of the user's: where samples land on device offsets, a few go first
    // at distances where a fake wraps onto them, and a loss they show ends all writing.
    bool spareUsedSpace = false;
};

struct QuickResult {
    int code = 0;         // the result code that ended the check early; 0 when it ran through
    bool stopped = false; // stopped on request
    std::int64_t samples = 0;
    std::int64_t lost = 0;
    // The usable part ends in [usableLow, usableHigh]; usableHigh is nullopt when every sample
    // was usable, so that the part reaches at least usableLow. Positions as the space gives them.
    std::int64_t usableLow = 0;
    std::optional<std::int64_t> usableHigh;
    // Where samples turned up at other samples' places, the shortest distance between two that
    // share storage: the drive's real size, in device bytes also where positions are not.
    std::optional<std::int64_t> aliasDistance;
    std::int64_t bytesWritten = 0; // samples and pushes
    std::int64_t pushedBytes = 0;  // of them, written to push the drive's own cache out
    // How much of the push had been written when a sample was first seen lost: 0 when it showed
    // before any push; nullopt when none was.
    std::optional<std::int64_t> lossShownAfter;
    int rounds = 0; // write, push and read-back rounds, the first included
    // Each sample's position and whether it held, in the order placed, for a map of the drive.
    struct Place {
        std::int64_t position = 0;
        bool held = false;
    };
    std::vector<Place> places;
};

// True when the check shows a drive that holds less than it claims: samples that share storage,
// or every sample lost from some place on. Samples lost here and there amid held ones show a
// drive with bad places instead.
bool showsFakeCapacity(const QuickResult& result);

// Positions for at least count samples over [first, end), evenly spaced.
std::vector<std::int64_t> samplePositions(std::int64_t first, std::int64_t end, int count);

// The capacity resolution asked for a drive that claims claimedBytes: 1% of it or 64 MiB,
// whichever is larger.
std::int64_t quickResolution(std::int64_t claimedBytes);

// A quick check of a drive's capacity on a reserved space: samples with content of their own
// placed evenly over it and read back in random order, first from the drive as it is and then
// after each step of a push that doubles until it has driven the drive's own cache out. A drive's
// cache can only hide a lost sample, never lose one: once a step shows one, the push ends as soon
// as a further step leaves every sample as it was.
// Then the boundary between usable and lost samples is narrowed with more samples while the space
// can take them. progress gets the phase and the fraction of it done; stop is asked between steps.
class QuickCheck {
public:
    QuickCheck(SampleSpace& space, QuickSettings settings,
               std::function<void(QuickPhase, double)> progress, std::function<bool()> stop);

    QuickResult run();

private:
    struct Sample {
        std::int64_t position = 0;
        bool held = false;
        std::optional<std::size_t> holdsOf;
    };

    bool survey();
    std::optional<bool> climb();
    bool placeAt(const std::vector<std::int64_t>& positions, QuickPhase phase);
    bool settleAndRead();
    bool onMedium(const std::function<int()>& step);
    bool sharesStorage() const;
    bool sameReadings(const std::vector<Sample>& before) const;
    std::optional<bool> readBack(std::size_t count, std::uint64_t seed);
    void readSample(std::size_t index, std::uint8_t* data);
    void judge();
    bool aliased() const;
    bool narrow();

    SampleSpace& space_;
    QuickSettings settings_;
    std::function<void(QuickPhase, double)> progress_;
    std::function<bool()> stop_;
    std::vector<Sample> samples_;
    bool climbedToLoss_ = false;
    QuickResult result_;
};
