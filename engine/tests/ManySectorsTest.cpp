/*
 * Checks that fillManySectors writes exactly the bytes fillSectors writes for a run id and a first
 * place, across counts of blocks. It also checks that manySectorsIntact accepts that content and
 * rejects a single flipped bit, another run id or another starting place.
 */
#include "engine/SectorContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The run id given to every call. Adding one to it must make intact content fail.
constexpr std::uint64_t ThisRun = 0x77aa;
constexpr SectorPlace First{3, 1000};

// Counts around the four sectors worked on at once, and the rest handled one by one.
const std::size_t counts[] = {0, 1, 3, 4, 5, 8, 67};

TEST(ManySectorsTest, FillsExactlyTheContentOfEachSector) {
    for (const std::size_t count : counts) {
        std::vector<std::uint8_t> one(count * BlockBytes);
        // The buffer starts as 0xA5 rather than zero, so a byte that fillManySectors skipped would
        // still differ from fillSectors' output.
        std::vector<std::uint8_t> many(count * BlockBytes, 0xA5);
        fillSectors(one.data(), count, ThisRun, First);
        fillManySectors(many.data(), count, ThisRun, First);
        EXPECT_EQ(one, many) << count;
        EXPECT_TRUE(manySectorsIntact(many.data(), count, ThisRun, First)) << count;
    }
}

TEST(ManySectorsTest, AnyFlippedBitOrForeignHeaderIsSeen) {
    const std::size_t count = 67;
    std::vector<std::uint8_t> data(count * BlockBytes);
    fillSectors(data.data(), count, ThisRun, First);
    // A body bit in each lane and in the tail, and each header word.
    for (const std::size_t at : std::initializer_list<std::size_t>{
             100, 1 * BlockBytes + 511, 2 * BlockBytes + 300, 3 * BlockBytes + 64,
             66 * BlockBytes + 200, 5 * BlockBytes, 6 * BlockBytes + 8, 7 * BlockBytes + 16,
             9 * BlockBytes + 24}) {
        // Bit 2 is flipped, checked and flipped back, so each position is tested on otherwise
        // intact data.
        data[at] ^= 0x04;
        EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun, First)) << at;
        data[at] ^= 0x04;
    }
    EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun + 1, First));
    // Content written for sector 1000 onward is not accepted as starting at sector 1001.
    EXPECT_FALSE(manySectorsIntact(data.data(), count, ThisRun, {First.file, First.sector + 1}));
    // With every flip undone, the same data passes again, so each failure above came from that one
    // change.
    EXPECT_TRUE(manySectorsIntact(data.data(), count, ThisRun, First));
}

} // namespace
