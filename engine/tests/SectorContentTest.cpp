/*
 * Tests the per-sector content a run writes and how a sector read back is judged. fillSectors
 * builds each sector's bytes from the run id and its place (file, sector). checkSector returns a
 * state together with the place the content belongs to. The table test builds damaged copies with
 * flipBits and checks state, holds and sectorsIntact together. The other tests check that one
 * batch fill equals single fills and that bodies past byte 64 differ between places.
 */
#include "engine/SectorContent.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint64_t ThisRun = 0x1234abcd5678ef00ULL;

using Sector = std::array<std::uint8_t, BlockBytes>;

Sector contentOf(SectorPlace place, std::uint64_t runId = ThisRun) {
    Sector sector;
    fillSectors(sector.data(), 1, runId, place);
    return sector;
}

// Toggles one bit in each of count bytes, spaced 61 apart from byte 37 and wrapping at BlockBytes;
// a count of 3 touches bytes 37, 98 and 159.
void flipBits(Sector& sector, int count) {
    for (int i = 0; i < count; ++i)
        sector[static_cast<std::size_t>(37 + i * 61) % BlockBytes] ^= 0x10;
}

struct ReadBack {
    const char* what;
    Sector data;
    SectorState state;
    SectorPlace holds;
};

TEST(SectorContentTest, ASectorReadBackIsClassifiedByWhatItHolds) {
    const SectorPlace here{2, 1000};
    const SectorPlace elsewhere{0, 77};
    Sector zeros{};
    Sector ones;
    ones.fill(0xFF);
    Sector fewFlips = contentOf(here);
    flipBits(fewFlips, 3);
    Sector mostFlips = contentOf(here);
    // MaxFlippedBits is the boundary: that many flipped bits still counts as Changed, and one
    // more, below, makes the sector Corrupted.
    flipBits(mostFlips, MaxFlippedBits);
    Sector tooManyFlips = contentOf(here);
    flipBits(tooManyFlips, MaxFlippedBits + 1);
    Sector otherFlipped = contentOf(elsewhere);
    flipBits(otherFlipped, 2);
    Sector headerOnly = contentOf(here);
    // Keeps the first 64 bytes and zeros the rest, so a matching header alone must not make a
    // sector Good.
    std::memset(headerOnly.data() + 64, 0, BlockBytes - 64);

    // For Corrupted content, holds is expected to be the place that was checked, because nothing
    // in that content names another place.
    const std::vector<ReadBack> cases = {
        {"its own content", contentOf(here), SectorState::Good, here},
        {"three bits flipped", fewFlips, SectorState::Changed, here},
        {"the most bits a change may flip", mostFlips, SectorState::Changed, here},
        {"one bit more", tooManyFlips, SectorState::Corrupted, here},
        {"another sector's content", contentOf(elsewhere), SectorState::Overwritten, elsewhere},
        {"another sector's content, two bits flipped", otherFlipped, SectorState::Overwritten,
         elsewhere},
        {"the neighbour's content", contentOf({2, 1001}), SectorState::Overwritten, {2, 1001}},
        {"the same sector of the next file",
         contentOf({3, 1000}),
         SectorState::Overwritten,
         {3, 1000}},
        {"zeros", zeros, SectorState::Corrupted, here},
        {"0xFF", ones, SectorState::Corrupted, here},
        {"an earlier run's content", contentOf(here, ThisRun + 1), SectorState::Corrupted, here},
        {"a header but no body", headerOnly, SectorState::Corrupted, here},
    };
    for (const ReadBack& c : cases) {
        const SectorCheck check = checkSector(c.data.data(), ThisRun, here);
        EXPECT_EQ(check.state, c.state) << c.what;
        EXPECT_EQ(check.holds, c.holds) << c.what;
        // sectorsIntact must be true only in the Good case, so even a few flipped bits fail it.
        EXPECT_EQ(sectorsIntact(c.data.data(), 1, ThisRun, here), c.state == SectorState::Good)
            << c.what;
    }
}

TEST(SectorContentTest, ManySectorsFilledAtOnceEachHoldTheirOwnContent) {
    std::vector<std::uint8_t> data(64 * BlockBytes);
    // Fills 64 sectors from sector 4096 of file 1. Checking the same data as if it started at 4097
    // must fail, because each sector would then be compared with its neighbour's content.
    fillSectors(data.data(), 64, ThisRun, {1, 4096});
    EXPECT_TRUE(sectorsIntact(data.data(), 64, ThisRun, {1, 4096}));
    EXPECT_FALSE(sectorsIntact(data.data(), 64, ThisRun, {1, 4097}));
    for (std::size_t i = 0; i < 64; ++i) {
        const Sector alone = contentOf({1, 4096 + i});
        EXPECT_EQ(std::memcmp(alone.data(), data.data() + i * BlockBytes, BlockBytes), 0);
    }
    // One flipped bit in the last sector's body is enough to fail the whole batch.
    data[63 * BlockBytes + 500] ^= 1;
    EXPECT_FALSE(sectorsIntact(data.data(), 64, ThisRun, {1, 4096}));
}

TEST(SectorContentTest, NoTwoPlacesShareTheirBody) {
    // Bodies alone must differ, or a lost header could pass a sector off as another's.
    const Sector a = contentOf({0, 0});
    for (const SectorPlace other :
         {SectorPlace{0, 1}, SectorPlace{1, 0}, SectorPlace{0, 1ULL << 40}, SectorPlace{1, 1}}) {
        const Sector b = contentOf(other);
        int same = 0;
        // Starts at 64 so that only the body is compared; the test requires fewer than 32 equal
        // bytes between the two bodies.
        for (std::size_t i = 64; i < BlockBytes; ++i)
            same += a[i] == b[i];
        EXPECT_LT(same, 32) << other.file << "/" << other.sector;
    }
}

} // namespace
