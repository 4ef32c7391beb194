/*
 * Drives BatchPlan through a fake volume whose free space shrinks by what each step writes. The
 * tests check how batch sizes follow step time, how the end of the free space is left to single
 * blocks, and how the block limit and an unknown free space cap a batch.
 */
#include "engine/BatchPlan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;

struct Volume {
    std::int64_t freeBytes = 0;
    // Counts free-space lookups, so a test can bound how often the plan asks.
    int queries = 0;
};

BatchPlan planOn(Volume& volume) {
    return BatchPlan([&volume] {
        ++volume.queries;
        return volume.freeBytes;
    });
}

// Runs steps that each take stepTime, writing what they take, and gives the step sizes.
std::vector<std::int64_t> steps(BatchPlan& plan, Volume& volume, int count,
                                BatchPlan::Clock::duration stepTime) {
    std::vector<std::int64_t> sizes;
    for (int i = 0; i < count; ++i) {
        const std::int64_t blocks = plan.next(1'000'000);
        sizes.push_back(blocks);
        // Each block is 512 bytes of the volume.
        volume.freeBytes -= blocks * 512;
        // Single blocks are never timed, as in TestRun::cycleStep, which calls done only after a
        // batch.
        if (blocks > 1) {
            plan.done(blocks, stepTime);
        }
    }
    return sizes;
}

TEST(BatchPlanTest, BatchesGrowOnAFastDriveAndShrinkOnASlowOne) {
    Volume volume{1024 * MiB};
    BatchPlan plan = planOn(volume);
    // The plan keeps its state between calls, so the 50 ms steps start at 512 and halve down to 2.
    EXPECT_EQ(steps(plan, volume, 5, 1ms), (std::vector<std::int64_t>{64, 128, 256, 512, 512}));
    EXPECT_EQ(steps(plan, volume, 10, 50ms),
              (std::vector<std::int64_t>{512, 256, 128, 64, 32, 16, 8, 4, 2, 2}));
    // A drive that is just right keeps its size.
    EXPECT_EQ(steps(plan, volume, 3, 7ms), (std::vector<std::int64_t>{2, 2, 2}));
}

TEST(BatchPlanTest, TheEndOfTheFreeSpaceIsLeftToSingleBlocksAndFreeSpaceIsAskedRarely) {
    // Free space ends 3 MiB past the end margin: batches stop exactly there and the margin is
    // written one block at a time.
    Volume volume{BatchPlan::EndMarginBytes + 3 * MiB};
    BatchPlan plan = planOn(volume);
    std::int64_t batched = 0;
    std::int64_t single = 0;
    for (int i = 0; i < 10'000 && volume.freeBytes > 0; ++i) {
        const std::int64_t blocks = plan.next(1'000'000);
        (blocks > 1 ? batched : single) += blocks * 512;
        volume.freeBytes -= blocks * 512;
        if (blocks > 1) {
            plan.done(blocks, 1ms);
        }
    }
    EXPECT_EQ(batched, 3 * MiB);
    EXPECT_EQ(single, BatchPlan::EndMarginBytes);
    // At most four lookups over thousands of steps.
    EXPECT_LE(volume.queries, 4);
}

TEST(BatchPlanTest, NeverPastTheFileOrAVolumeThatCannotTellItsFreeSpace) {
    Volume volume{1024 * MiB};
    BatchPlan plan = planOn(volume);
    // A batch never asks for more blocks than the file has left.
    EXPECT_EQ(plan.next(10), 10);
    EXPECT_EQ(plan.next(1), 1);
    // A volume reporting -1 free bytes only ever gets single blocks.
    Volume unknown{-1};
    BatchPlan blind = planOn(unknown);
    EXPECT_EQ(blind.next(1000), 1);
}

} // namespace
