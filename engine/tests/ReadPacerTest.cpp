#include "engine/ReadPacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Seconds = std::chrono::duration<double>;

struct Drive {
    const char* name;
    double bytesPerSecond;
    // What the reads must come to once paced: a stop waits for one read at most.
    double longestReadSeconds;
    std::int64_t fewestBlocks;
};

class ReadPacerTest : public testing::TestWithParam<Drive> {};

// A file read back at the drive's speed: after a few reads each takes a fraction of a second on
// a slow drive, and a fast drive is read in the largest pieces.
TEST_P(ReadPacerTest, ReadsSettleAtTheDrivesPace) {
    ReadPacer pacer;
    std::int64_t blocks = 0;
    double seconds = 0;
    for (int read = 0; read < 40; ++read) {
        blocks = pacer.next(0, 1 << 30);
        seconds = static_cast<double>(blocks * 512) / GetParam().bytesPerSecond;
        pacer.done(blocks,
                   std::chrono::duration_cast<ReadPacer::Clock::duration>(Seconds(seconds)));
    }
    EXPECT_LE(seconds, GetParam().longestReadSeconds);
    EXPECT_GE(blocks, GetParam().fewestBlocks);
}

INSTANTIATE_TEST_SUITE_P(Drives, ReadPacerTest,
                         testing::Values(Drive{"Stick1MiBs", 1 << 20, 0.1, ReadPacer::MinBlocks},
                                         Drive{"Card20MBs", 20e6, 0.1, 512},
                                         Drive{"Ssd500MBs", 500e6, 0.1, ReadPacer::MaxBlocks}),
                         [](const testing::TestParamInfo<Drive>& param) {
                             return std::string(param.param.name);
                         });

TEST(ReadPacer, AShortLastReadDoesNotGrowTheReads) {
    ReadPacer pacer(128);
    pacer.done(10, std::chrono::microseconds(1));
    EXPECT_EQ(pacer.next(0, 1 << 20), 128);
    EXPECT_EQ(pacer.next(0, 100), 100);
}

// Reads from the file's start on never straddle the place where a read of their size would end,
// and the pacer still grows them when the first of a larger size is cut short to get there.
TEST(ReadPacer, ReadsEndWhereReadsOfTheirSizeWould) {
    ReadPacer pacer(16);
    std::int64_t first = 0;
    for (int read = 0; read < 40; ++read) {
        const std::int64_t count = pacer.next(first, 1 << 30);
        EXPECT_EQ((first + count) % count, 0) << "read " << read << " from " << first;
        pacer.done(count, std::chrono::microseconds(count));
        first += count;
    }
    EXPECT_EQ(pacer.next(first, 1 << 30), ReadPacer::MaxBlocks);
}

} // namespace
