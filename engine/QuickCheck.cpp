#include "QuickCheck.h"

#include "CallBeside.h"
#include "ResultCodes.h"
#include "SampleJudgement.h"
#include "SectorContent.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <set>

namespace {

constexpr std::uint64_t SectorsPerSample = SampleBytes / BlockBytes;
// The push's first step; each later one writes as much as all before it.
constexpr std::int64_t FirstPushStep = 1024 * 1024;
// The samples read back between two steps of the push.
constexpr std::size_t ProbeSamples = 64;
// The shortest distance a sample of the ladder lies above the lowest one.
constexpr std::int64_t FirstRung = 1024 * 1024;

SectorPlace placeOf(std::size_t index) {
    return {0, index * SectorsPerSample};
}

} // namespace

bool showsFakeCapacity(const QuickResult& result) {
    if (result.code != 0 || result.stopped || result.lost == 0) {
        return false;
    }
    if (result.aliasDistance) {
        return true;
    }
    std::optional<std::int64_t> lowestLost;
    for (const QuickResult::Place& place : result.places) {
        if (!place.held && (!lowestLost || place.position < *lowestLost)) {
            lowestLost = place.position;
        }
    }
    return std::none_of(result.places.begin(), result.places.end(),
                        [&lowestLost](const QuickResult::Place& place) {
                            return place.held && place.position > *lowestLost;
                        });
}

std::int64_t quickResolution(std::int64_t claimedBytes) {
    return std::max<std::int64_t>(claimedBytes / 100, std::int64_t{64} * 1024 * 1024);
}

QuickCheck::QuickCheck(SampleSpace& space, QuickSettings settings,
                       std::function<void(QuickPhase, double)> progress, std::function<bool()> stop)
    : space_(space), settings_(settings), progress_(std::move(progress)), stop_(std::move(stop)) {}

QuickResult QuickCheck::run() {
    if (survey()) {
        judge();
        while (!climbedToLoss_ && result_.usableHigh && narrow()) {
        }
    }
    result_.samples = static_cast<std::int64_t>(samples_.size());
    for (const Sample& sample : samples_) {
        result_.places.push_back({sample.position, sample.held});
    }
    return result_;
}

// The ladder first where it is asked for and can land where it aims, then the grid unless the
// ladder showed a loss: false when the check ended.
bool QuickCheck::survey() {
    if (settings_.spareUsedSpace && space_.placesLater() && space_.deviceOffsets()) {
        const std::optional<bool> held = climb();
        if (!held) {
            return false;
        }
        if (!*held) {
            climbedToLoss_ = true;
            result_.lossShownAfter = 0;
            return true;
        }
    }
    return placeAt(samplePositions(space_.firstPosition(), space_.endPosition(), settings_.samples),
                   QuickPhase::Writing) &&
           settleAndRead();
}

namespace {

// 1, 1.5, 2, 3, 4, 6, 8... times the first rung: the sizes fakes are made with.
std::int64_t nextRung(std::int64_t rung) {
    return (rung & (rung - 1)) == 0 ? rung / 2 * 3 : rung / 3 * 4;
}

} // namespace

// On a drive that holds files, a sample beyond a fake's real size lands on whatever lies where
// it wraps to. The ladder's samples lie at rising distances from the lowest free place, each
// read back with all before it once it is on the medium: a fake that wraps at one of those
// distances puts the sample that reaches it onto the lowest one, which is ours, and shows itself
// before anything landed on the user's files. True when all held; nullopt when the check ended.
std::optional<bool> QuickCheck::climb() {
    const std::optional<std::int64_t> base = space_.placeFor(space_.firstPosition());
    if (!base || !placeAt({*base}, QuickPhase::Writing)) {
        return base ? std::nullopt : std::optional(true);
    }
    for (std::int64_t rung = FirstRung;; rung = nextRung(rung)) {
        const std::int64_t position = *base + rung;
        if (position + static_cast<std::int64_t>(SampleBytes) > space_.endPosition()) {
            return true;
        }
        if (space_.placeFor(position) != position) {
            continue;
        }
        if (!placeAt({position}, QuickPhase::Writing) ||
            !onMedium([this] { return space_.settle(); })) {
            return std::nullopt;
        }
        const std::optional<bool> held = readBack(samples_.size(), samples_.size());
        if (!held || !*held) {
            return held;
        }
    }
}

// Samples on a grid whose spacing is a power of two: a drive that wraps its upper addresses onto
// its lower ones does so at a multiple of such a spacing, so every sample beyond its real size
// lands on another sample, and one of the two reads back the other's content.
std::vector<std::int64_t> samplePositions(std::int64_t first, std::int64_t end, int count) {
    const auto countFrom = [first, end](std::int64_t spacing) {
        const std::int64_t start = (first + spacing - 1) / spacing * spacing;
        const std::int64_t room = end - static_cast<std::int64_t>(SampleBytes) - start;
        return room < 0 ? std::int64_t{0} : room / spacing + 1;
    };
    auto spacing = static_cast<std::int64_t>(SampleBytes);
    while (countFrom(spacing * 2) >= count) {
        spacing *= 2;
    }
    std::vector<std::int64_t> positions;
    const std::int64_t start = (first + spacing - 1) / spacing * spacing;
    for (std::int64_t i = 0; i < countFrom(spacing); ++i) {
        positions.push_back(start + i * spacing);
    }
    return positions;
}

// Where the space takes samples anywhere, the highest is written first: on a drive whose upper
// addresses wrap onto its lower ones, the lower sample then keeps its content and the upper one
// reads back the lower one's. Samples that the space would put onto a place already taken, or
// past its end, are left out.
bool QuickCheck::placeAt(const std::vector<std::int64_t>& positions, QuickPhase phase) {
    std::vector<std::int64_t> order = positions;
    std::sort(order.begin(), order.end());
    if (space_.placesLater()) {
        std::reverse(order.begin(), order.end());
    }
    std::set<std::int64_t> taken;
    for (const Sample& sample : samples_) {
        taken.insert(sample.position);
    }
    std::array<std::uint8_t, SampleBytes> data{};
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (stop_()) {
            result_.stopped = true;
            return false;
        }
        progress_(phase, static_cast<double>(i) / static_cast<double>(order.size()));
        const std::optional<std::int64_t> place = space_.placeFor(order[i]);
        if (!place) {
            continue;
        }
        if (!taken.insert(*place).second) {
            continue;
        }
        const std::size_t index = samples_.size();
        fillSectors(data.data(), SectorsPerSample, settings_.runId, placeOf(index));
        const int code = space_.writeSample(*place, data.data());
        // The file system ran out of room for its own records: the samples so far stand.
        if (code == ResultCode::DiskFull) {
            break;
        }
        if (code != ResultCode::Success) {
            result_.code = code;
            return false;
        }
        result_.bytesWritten += static_cast<std::int64_t>(SampleBytes);
        samples_.push_back({*place, false, std::nullopt});
    }
    return !samples_.empty() || (result_.code = ResultCode::DiskFull, false);
}

// Every sample is read back, not only the new ones: a new sample beyond the usable part may
// have landed on an old one. Between the push's steps only a few are, at random: a drive that
// lost samples shows it in a few of them, and a sound one pays for them little. Once a loss has
// shown, every sample is read after each step.
bool QuickCheck::settleAndRead() {
    ++result_.rounds;
    progress_(QuickPhase::Pushing, 0);
    if (!onMedium([this] { return space_.settle(); })) {
        return false;
    }
    const std::int64_t whole = space_.pushBytes();
    bool probing = true;
    bool confirming = false;
    std::vector<Sample> before;
    // Each read draws its own samples, in an order no earlier read had.
    auto seed = static_cast<std::uint64_t>(result_.rounds) << 32;
    for (std::int64_t pushed = 0;; ++seed) {
        const bool last = pushed >= whole;
        const std::size_t count = last || confirming ? samples_.size() : probing ? ProbeSamples : 0;
        const std::optional<bool> allHeld = readBack(count, seed);
        if (!allHeld) {
            return false;
        }
        if (!*allHeld && !result_.lossShownAfter) {
            result_.lossShownAfter = pushed;
        }
        if (last) {
            return true;
        }
        if (!*allHeld) {
            if (!confirming && !readBack(samples_.size(), ++seed)) {
                return false;
            }
            // The drive may still answer for some samples from its cache, and then where they
            // seem to share storage is not yet where they do. Samples that read back others'
            // content bound the real size once a further step of the push leaves them as they
            // were; without any, the whole push comes first.
            if (sharesStorage() && confirming && sameReadings(before)) {
                return true;
            }
            confirming = sharesStorage();
            probing = confirming;
            before = samples_;
        }
        const std::int64_t next =
            probing ? std::min(whole, std::max(FirstPushStep, pushed * 2)) : whole;
        progress_(QuickPhase::Pushing, static_cast<double>(pushed) / static_cast<double>(whole));
        if (!onMedium([this, pushed, next] { return space_.push(pushed, next); })) {
            return false;
        }
        result_.bytesWritten += next - pushed;
        result_.pushedBytes += next - pushed;
        pushed = next;
    }
}

bool QuickCheck::sameReadings(const std::vector<Sample>& before) const {
    return std::equal(samples_.begin(), samples_.end(), before.begin(), before.end(),
                      [](const Sample& now, const Sample& then) {
                          return now.held == then.held && now.holdsOf == then.holdsOf;
                      });
}

bool QuickCheck::sharesStorage() const {
    return std::any_of(samples_.begin(), samples_.end(),
                       [](const Sample& sample) { return sample.holdsOf.has_value(); });
}

// Putting data on the medium takes the drive's time; a stop is heard once it is done.
bool QuickCheck::onMedium(const std::function<int()>& step) {
    const int code = CallBeside().run(step, [this] { stop_(); });
    if (code != ResultCode::Success) {
        result_.code = code;
        return false;
    }
    return true;
}

// Reads count samples in an order drawn from seed, all of them where count is no smaller: true
// when all held, nullopt when a stop ended the reading.
std::optional<bool> QuickCheck::readBack(std::size_t count, std::uint64_t seed) {
    std::vector<std::size_t> order(samples_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::mt19937_64 random(settings_.runId + seed);
    std::shuffle(order.begin(), order.end(), random);
    order.resize(std::min(count, order.size()));
    std::array<std::uint8_t, SampleBytes> data{};
    bool allHeld = true;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (stop_()) {
            result_.stopped = true;
            return std::nullopt;
        }
        progress_(QuickPhase::Reading, static_cast<double>(i) / static_cast<double>(order.size()));
        readSample(order[i], data.data());
        allHeld = allHeld && samples_[order[i]].held;
    }
    return allHeld;
}

// A sample that cannot be read is lost; one that holds another sample's content names it.
void QuickCheck::readSample(std::size_t index, std::uint8_t* data) {
    Sample& sample = samples_[index];
    sample.held = false;
    sample.holdsOf.reset();
    if (space_.readSample(sample.position, data) != ResultCode::Success) {
        return;
    }
    sample.held = sectorsIntact(data, SectorsPerSample, settings_.runId, placeOf(index));
    if (sample.held) {
        return;
    }
    const SectorCheck check = checkSector(data, settings_.runId, placeOf(index));
    if (check.state == SectorState::Overwritten && check.holds.file == 0 &&
        check.holds.sector % SectorsPerSample == 0 &&
        check.holds.sector / SectorsPerSample < samples_.size()) {
        sample.holdsOf = static_cast<std::size_t>(check.holds.sector / SectorsPerSample);
    }
}

void QuickCheck::judge() {
    std::vector<SampleReading> readings;
    readings.reserve(samples_.size());
    for (const Sample& sample : samples_) {
        readings.push_back({sample.position, sample.held, sample.holdsOf});
    }
    const SampleJudgement judgement =
        judgeSamples(readings, space_.firstPosition(), static_cast<std::int64_t>(SampleBytes));
    result_.lost = judgement.lost;
    result_.usableLow = judgement.lastUsableEnd;
    result_.usableHigh = judgement.firstBeyond;
    result_.aliasDistance = judgement.aliasDistance;
    // A sample beyond the real size that lands where no other sample lies reads back its own
    // content: the storage's period caps what the samples below seem to show, and where
    // positions are the device's offsets, where the usable part can end.
    if (judgement.aliasDistance) {
        result_.usableLow = std::min(result_.usableLow, *judgement.aliasDistance);
        if (space_.deviceOffsets() && result_.usableHigh) {
            result_.usableHigh = std::min(*result_.usableHigh, *judgement.aliasDistance);
        }
    }
}

bool QuickCheck::aliased() const {
    return result_.aliasDistance.has_value();
}

// One round of narrowing: false when the boundary is known well enough, cannot be narrowed
// further, or the check ended. A drive whose samples turned up at other samples' places wraps
// around, and a new sample between the grid's points would meet no other sample to show it: the
// grid's spacing is all that can be known there.
bool QuickCheck::narrow() {
    const std::int64_t low = result_.usableLow;
    const std::int64_t high = *result_.usableHigh;
    if (!space_.placesLater() || aliased() || high - low <= settings_.resolution ||
        high - low < 2 * static_cast<std::int64_t>(SampleBytes)) {
        return false;
    }
    const std::size_t before = samples_.size();
    const int count = settings_.samplesPerRound;
    std::vector<std::int64_t> positions;
    for (int i = 1; i <= count; ++i) {
        positions.push_back(low + (high - low) * i / (count + 1) / 4096 * 4096);
    }
    if (!placeAt(positions, QuickPhase::Narrowing) || samples_.size() == before ||
        !settleAndRead()) {
        return false;
    }
    judge();
    return result_.usableHigh && *result_.usableHigh - result_.usableLow < high - low;
}
