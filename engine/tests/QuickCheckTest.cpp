#include "engine/QuickCheck.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t Page = SampleBytes;

enum class Fake { None, WrapAround, Limbo };

// A drive in memory that claims claimedBytes and stores realBytes of them; beyond, writes wrap
// onto the real part or vanish, as the fake says. Its own cache holds the last cacheBytes_
// written and answers reads from there, as a drive's cache does: only later writes, the push's
// included, drive them out to the medium.
class FakeSpace : public SampleSpace {
public:
    FakeSpace(std::int64_t claimedBytes, std::int64_t realBytes, Fake fake, bool anyOrder)
        : claimed_(claimedBytes), real_(realBytes), fake_(fake), anyOrder_(anyOrder) {}

    std::int64_t firstPosition() const override { return first_; }
    std::int64_t endPosition() const override { return claimed_; }
    bool deviceOffsets() const override { return true; }
    std::int64_t positionSlack() const override { return 0; }
    bool placesLater() const override { return anyOrder_; }

    // Places in a hole below hole_ move up to its end, as in a file system's used space.
    std::optional<std::int64_t> placeFor(std::int64_t position) const override {
        std::int64_t place = (position + Page - 1) / Page * Page;
        if (place >= holeFirst_ && place < holeEnd_) {
            place = holeEnd_;
        }
        return place + Page > claimed_ ? std::nullopt : std::optional(place);
    }

    int writeSample(std::int64_t placedAt, const std::uint8_t* data) override {
        if (!anyOrder_ && placedAt < lastPlaced_) {
            ADD_FAILURE() << "placed out of order";
        }
        lastPlaced_ = placedAt;
        const std::int64_t landing = fake_ == Fake::WrapAround ? placedAt % real_ : placedAt;
        const bool beyond = fake_ == Fake::Limbo && placedAt >= real_;
        if (!beyond && (landing < first_ || (landing >= holeFirst_ && landing < holeEnd_))) {
            ++usedHits_;
        }
        Cached page{placedAt, Page, {}};
        std::memcpy(page.data.data(), data, Page);
        take(page);
        ++writes_;
        return ResultCode::Success;
    }

    int settle() override {
        if (onSettle) {
            onSettle();
        }
        ++settles_;
        return ResultCode::Success;
    }

    int push(std::int64_t from, std::int64_t to) override {
        pushed_.emplace_back(from, to);
        take({-1, to - from, {}});
        return settle();
    }

    std::int64_t pushBytes() const override { return pushBytes_; }

    int readSample(std::int64_t placedAt, std::uint8_t* data) override {
        std::memset(data, 0, Page);
        for (auto cached = cache_.rbegin(); cached != cache_.rend(); ++cached) {
            if (cached->position == placedAt) {
                std::memcpy(data, cached->data.data(), Page);
                return ResultCode::Success;
            }
        }
        if (fake_ == Fake::Limbo && placedAt >= real_) {
            return ResultCode::Success;
        }
        const std::int64_t where = fake_ == Fake::WrapAround ? placedAt % real_ : placedAt;
        if (const auto stored = medium_.find(where); stored != medium_.end()) {
            std::memcpy(data, stored->second.data(), Page);
        }
        return ResultCode::Success;
    }

    std::int64_t first_ = 3 * MiB; // the file system and its files lie below
    std::int64_t holeFirst_ = 0;
    std::int64_t holeEnd_ = 0;
    std::int64_t cacheBytes_ = 8 * MiB;
    std::int64_t pushBytes_ = 8 * MiB;
    int writes_ = 0;
    int usedHits_ = 0; // samples that landed on the file system or the files in the hole
    int settles_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> pushed_; // each push's [from, to)
    std::function<void()> onSettle;                             // called as settle starts

private:
    using PageData = std::array<std::uint8_t, Page>;

    // A sample's page, or a stretch of the push (position -1), as the cache holds it.
    struct Cached {
        std::int64_t position = -1;
        std::int64_t bytes = 0;
        PageData data{};
    };

    // What no longer fits goes to the medium, the oldest first.
    void take(const Cached& written) {
        cache_.push_back(written);
        cachedBytes_ += written.bytes;
        while (cachedBytes_ > cacheBytes_ && !cache_.empty()) {
            const Cached& oldest = cache_.front();
            const bool stored = fake_ != Fake::Limbo || oldest.position < real_;
            if (oldest.position >= 0 && stored) {
                medium_[fake_ == Fake::WrapAround ? oldest.position % real_ : oldest.position] =
                    oldest.data;
            }
            cachedBytes_ -= oldest.bytes;
            cache_.pop_front();
        }
    }

    std::int64_t claimed_;
    std::int64_t real_;
    Fake fake_;
    bool anyOrder_;
    std::int64_t lastPlaced_ = 0;
    std::deque<Cached> cache_;
    std::int64_t cachedBytes_ = 0;
    std::map<std::int64_t, PageData> medium_;
};

QuickResult runOn(FakeSpace& space, QuickSettings settings = {}) {
    settings.runId = 0x5eed;
    return QuickCheck(
               space, settings, [](QuickPhase, double) {}, [] { return false; })
        .run();
}

struct FakeCase {
    const char* name;
    Fake fake;
    bool anyOrder;
};

class FakeDriveTest : public testing::TestWithParam<FakeCase> {};

constexpr std::int64_t Claimed = 1024 * MiB;
constexpr std::int64_t Real = 256 * MiB;

TEST_P(FakeDriveTest, FindsTheRealSizeWithinTheBoundsItGives) {
    FakeSpace space(Claimed, Real, GetParam().fake, GetParam().anyOrder);
    QuickSettings settings;
    settings.resolution = 4 * MiB;

    const QuickResult result = runOn(space, settings);

    EXPECT_EQ(result.code, 0);
    ASSERT_TRUE(result.usableHigh.has_value());
    EXPECT_LE(result.usableLow, Real);
    EXPECT_GE(*result.usableHigh, Real);
    EXPECT_LE(*result.usableHigh - result.usableLow, settings.resolution);
    EXPECT_GE(result.samples, 1000);
    // About three quarters of the samples lie beyond the real part; on a wrap-around the lower
    // ones they land on are lost too, so no more than all of them.
    EXPECT_GE(result.lost * 4, result.samples * 3 - 8);
}

INSTANTIATE_TEST_SUITE_P(Fakes, FakeDriveTest,
                         testing::Values(FakeCase{"WrapAroundAnyOrder", Fake::WrapAround, true},
                                         FakeCase{"WrapAroundRising", Fake::WrapAround, false},
                                         FakeCase{"LimboAnyOrder", Fake::Limbo, true},
                                         FakeCase{"LimboRising", Fake::Limbo, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(QuickCheckTest, AHealthyDriveKeepsEverySampleOverItsWholeSpace) {
    FakeSpace space(Claimed, Claimed, Fake::None, true);

    const QuickResult result = runOn(space);

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.lost, 0);
    EXPECT_FALSE(result.usableHigh.has_value());
    EXPECT_GE(result.samples, 1000);
    EXPECT_LT(result.samples, 2000);
    EXPECT_GE(result.usableLow, Claimed - Claimed / 1000) << "the last sample ends the space";
    EXPECT_EQ(result.rounds, 1);
    EXPECT_EQ(result.bytesWritten, result.samples * Page + 8 * MiB);
}

// Where a file lies amid the free space, every sample asked for inside it would take the place
// just above it: only one is written there, and none of them takes another's content.
TEST(QuickCheckTest, SamplesThatWouldShareAPlaceAreWrittenOnce) {
    FakeSpace space(Claimed, Claimed, Fake::None, true);
    space.holeFirst_ = 100 * MiB;
    space.holeEnd_ = 300 * MiB;

    const QuickResult result = runOn(space);

    EXPECT_EQ(result.lost, 0);
    EXPECT_FALSE(result.usableHigh.has_value());
    EXPECT_EQ(space.writes_, result.samples);
}

TEST(QuickCheckTest, WithoutNarrowingTheBoundaryIsKnownToTheSpacingOfTheSamples) {
    FakeSpace space(Claimed, Real, Fake::Limbo, false);

    const QuickResult result = runOn(space);

    ASSERT_TRUE(result.usableHigh.has_value());
    EXPECT_EQ(result.rounds, 1) << "a space that takes samples in one pass cannot be narrowed";
    EXPECT_LE(*result.usableHigh - result.usableLow, (Claimed - space.first_) / 1000);
}

// Fakes ignore the upper bits of an address, so they wrap at a power of two: samples spaced by
// one fall onto each other there, wherever they start.
TEST(SamplePositionsTest, AreAtLeastTheCountAskedForOnAPowerOfTwoGrid) {
    for (const auto& [first, end] : {std::pair{3 * MiB, 1024 * MiB}, std::pair{Page, 7 * MiB},
                                     std::pair{12345 * Page, 64000 * MiB}}) {
        const std::vector<std::int64_t> positions = samplePositions(first, end, 1000);
        ASSERT_GE(positions.size(), 1000U);
        EXPECT_LT(positions.size(), 2000U);
        const std::int64_t spacing = positions[1] - positions[0];
        EXPECT_EQ(spacing & (spacing - 1), 0) << spacing;
        EXPECT_GE(positions.front(), first);
        EXPECT_LE(positions.back() + Page, end);
        for (std::size_t i = 1; i < positions.size(); ++i) {
            ASSERT_EQ(positions[i] - positions[i - 1], spacing);
        }
    }
}

TEST(QuickCheckTest, NarrowingStopsAtTheResolutionAskedFor) {
    FakeSpace space(Claimed, Real + 123 * Page, Fake::Limbo, true);
    QuickSettings settings;
    settings.samples = 10;
    settings.resolution = 2 * MiB;

    const QuickResult result = runOn(space, settings);

    ASSERT_TRUE(result.usableHigh.has_value());
    EXPECT_GT(result.rounds, 1);
    EXPECT_LE(*result.usableHigh - result.usableLow, 2 * MiB);
    EXPECT_GT(*result.usableHigh - result.usableLow, 2 * MiB / 16) << "narrowed past the need";
    EXPECT_LE(result.usableLow, Real + 123 * Page);
    EXPECT_GE(*result.usableHigh, Real + 123 * Page);
}

TEST(QuickCheckTest, AStopEndsTheCheckBeforeItsVerdict) {
    FakeSpace space(Claimed, Real, Fake::Limbo, true);
    int asked = 0;
    QuickSettings settings;
    settings.runId = 1;

    const QuickResult result =
        QuickCheck(
            space, settings, [](QuickPhase, double) {}, [&asked] { return ++asked > 100; })
            .run();

    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(space.writes_, 100);
    EXPECT_EQ(space.settles_, 0);
}

// Putting the samples on the medium takes a slow drive's time and cannot be cut short: the
// window handles its events meanwhile, and a stop asked then ends the check before its verdict.
TEST(QuickCheckTest, AStopAskedWhileTheSamplesSettleIsHeard) {
    FakeSpace space(Claimed, Real, Fake::Limbo, true);
    std::atomic<bool> settling = false;
    std::atomic<bool> stoppedThen = false;
    space.onSettle = [&] {
        settling = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stoppedThen && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        settling = false;
    };
    QuickSettings settings;
    settings.runId = 1;

    const QuickResult result = QuickCheck(
                                   space, settings, [](QuickPhase, double) {},
                                   [&] {
                                       stoppedThen = stoppedThen || settling;
                                       return stoppedThen.load();
                                   })
                                   .run();

    EXPECT_TRUE(stoppedThen);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(space.settles_, 1);
}

struct CacheCase {
    const char* name;
    Fake fake;
    std::int64_t cacheBytes; // what the drive's own cache holds of the last writes
    bool lossShownBeforePush;
};

class DriveCacheTest : public testing::TestWithParam<CacheCase> {};

// A drive's cache can hide lost samples, never lose any: a drive without one is told before any
// push, one that caches the samples once a push has driven some of them out, and either way the
// real size stands within the bounds given.
TEST_P(DriveCacheTest, TellsAFakeAsSoonAsALossShowsAndStillFindsItsRealSize) {
    FakeSpace space(Claimed, Real, GetParam().fake, true);
    space.cacheBytes_ = GetParam().cacheBytes;
    QuickSettings settings;
    settings.resolution = 4 * MiB;

    const QuickResult result = runOn(space, settings);

    ASSERT_TRUE(result.lossShownAfter.has_value());
    EXPECT_EQ(*result.lossShownAfter == 0, GetParam().lossShownBeforePush);
    EXPECT_LE(*result.lossShownAfter, space.pushBytes_);
    ASSERT_TRUE(result.usableHigh.has_value());
    EXPECT_LE(result.usableLow, Real);
    EXPECT_GE(*result.usableHigh, Real);
    if (GetParam().fake == Fake::WrapAround && GetParam().cacheBytes == 0) {
        // Samples that share storage tell the real size once a step of the push leaves them as
        // they were: on a drive without a cache, the first.
        EXPECT_EQ(result.pushedBytes, MiB);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caches, DriveCacheTest,
    testing::Values(CacheCase{"WrapAroundWithoutCache", Fake::WrapAround, 0, true},
                    CacheCase{"WrapAroundCachingAllSamples", Fake::WrapAround, 8 * MiB, false},
                    CacheCase{"WrapAroundCachingHalfTheSamples", Fake::WrapAround, 2 * MiB, true},
                    CacheCase{"LimboWithoutCache", Fake::Limbo, 0, true},
                    CacheCase{"LimboCachingAllSamples", Fake::Limbo, 8 * MiB, false}),
    [](const auto& param) { return std::string(param.param.name); });

// A sound drive gets the whole push, in steps that double, each followed by a look at a few
// samples, and all of them read back at the end.
TEST(QuickCheckTest, ASoundDriveIsJudgedAfterTheWholePushInDoublingSteps) {
    FakeSpace space(Claimed, Claimed, Fake::None, true);

    const QuickResult result = runOn(space);

    EXPECT_EQ(result.lost, 0);
    EXPECT_FALSE(result.lossShownAfter.has_value());
    EXPECT_EQ(result.pushedBytes, 8 * MiB);
    using Step = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(
        space.pushed_,
        (std::vector<Step>{{0, MiB}, {MiB, 2 * MiB}, {2 * MiB, 4 * MiB}, {4 * MiB, 8 * MiB}}));
}

struct SparingCase {
    const char* name;
    Fake fake;
    std::int64_t realBytes;
};

class SpareUsedSpaceTest : public testing::TestWithParam<SparingCase> {};

// On a drive that holds files, a fake of one of the sizes fakes are made with shows itself
// before a sample lands on them, and once it has, nothing more is written.
TEST_P(SpareUsedSpaceTest, AFakeShowsItselfBeforeASampleLandsOnTheFiles) {
    FakeSpace space(Claimed, GetParam().realBytes, GetParam().fake, true);
    space.holeFirst_ = 10 * MiB;
    space.holeEnd_ = 40 * MiB;
    space.cacheBytes_ = 0;
    QuickSettings settings;
    settings.spareUsedSpace = true;

    const QuickResult result = runOn(space, settings);

    EXPECT_EQ(space.usedHits_, 0);
    EXPECT_EQ(result.lossShownAfter, 0);
    EXPECT_TRUE(space.pushed_.empty());
    EXPECT_LT(result.samples, 40);
    ASSERT_TRUE(result.usableHigh.has_value());
    EXPECT_LE(result.usableLow, GetParam().realBytes);
    EXPECT_GE(*result.usableHigh, GetParam().realBytes);
}

INSTANTIATE_TEST_SUITE_P(Fakes, SpareUsedSpaceTest,
                         testing::Values(SparingCase{"WrapAt48MiB", Fake::WrapAround, 48 * MiB},
                                         SparingCase{"WrapAt64MiB", Fake::WrapAround, 64 * MiB},
                                         SparingCase{"WrapAt768MiB", Fake::WrapAround, 768 * MiB},
                                         SparingCase{"LimboAt64MiB", Fake::Limbo, 64 * MiB}),
                         [](const auto& param) { return std::string(param.param.name); });

// A sound drive with files on it: the few samples first, then the whole check as ever.
TEST(SpareUsedSpaceTest, ASoundDriveGetsTheWholeCheckAfterTheFirstFew) {
    FakeSpace space(Claimed, Claimed, Fake::None, true);
    space.holeFirst_ = 10 * MiB;
    space.holeEnd_ = 40 * MiB;
    QuickSettings settings;
    settings.spareUsedSpace = true;

    const QuickResult result = runOn(space, settings);

    EXPECT_EQ(result.lost, 0);
    EXPECT_FALSE(result.usableHigh.has_value());
    EXPECT_GE(result.samples, 900) << "all but the grid's places that the files hold";
    EXPECT_EQ(result.pushedBytes, 8 * MiB);
    EXPECT_EQ(space.usedHits_, 0);
}

TEST(QuickCheckResolutionTest, IsOnePercentOfTheClaimOr64MiB) {
    EXPECT_EQ(quickResolution(1024 * MiB), 64 * MiB);
    EXPECT_EQ(quickResolution(64000 * MiB), 640 * MiB);
}

} // namespace
