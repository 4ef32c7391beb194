#include "engine/SectorContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint64_t ThisRun = 0x77aa;
constexpr SectorPlace First{3, 1000};

// Counts around the four sectors worked on at once, and the rest handled one by one.
const std::size_t counts[] = {0, 1, 3, 4, 5, 8, 67};

TEST(ManySectorsTest, FillsExactlyTheContentOfEachSector) {
    for (const std::size_t count : counts) {
        std::vector<std::uint8_t> one(count * SectorBytes);
        std::vector<std::uint8_t> many(count * SectorBytes, 0xA5);
        fillSectors(one.data(), count, ThisRun, First);
        fillManySectors(many.data(), count, ThisRun, First);
        EXPECT_EQ(one, many) << count;
        EXPECT_TRUE(manySectorsIntact(many.data(), count, ThisRun, First)) << count;
    }
}

TEST(ManySectorsTest, AnyFlippedBitOrForeignHeaderIsSeen) {
    const std::size_t count = 67;
    std::vector<std::uint8_t> data(count * SectorBytes);
    fillSectors(data.data(), count, ThisRun, First);
    // A body bit in each lane and in the tail, and each header word.
    for (const std::size_t at : {std::size_t{100}, 1 * SectorBytes + 511, 2 * SectorBytes + 300,
                                 3 * SectorBytes + 64, 66 * SectorBytes + 200, 5 * SectorBytes,
                                 6 * SectorBytes + 8, 7 * SectorBytes + 16, 9 * SectorBytes + 24}) {
        data[at] ^= 0x04;
        EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun, First)) << at;
        data[at] ^= 0x04;
    }
    EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun + 1, First));
    EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun, {First.file, First.sector + 1}));
    EXPECT_TRUE(manySectorsIntact(data.data(), count, ThisRun, First));
}

} // namespace
