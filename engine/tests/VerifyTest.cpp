/*
 * Tests verification of test files by reading them back from the medium. A FakeDevice of 300
 * blocks of 512 bytes is filled through TestRunner, and the RecordingWindow's log lines, status
 * texts and stop flag show what the run reported. Fields on the device inject writes that the
 * medium loses, reads from the medium that fail, and failing codes for dropping the cache and for
 * writeback. onProcessEvents hooks stop the run at a chosen status. Every expected log ends with
 * the bytes tested, a blank line, Finished Testing, the error count and the bytes tested again.
 */
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/ResultCodes.h"
#include "engine/tests/TestRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAreArray;

namespace {

// The name comes from the time text "09:04:05", with its colons replaced.
constexpr const char* Testing = "Testing \"/media/E/09-04-05.XXX\"";

class VerifyTest : public testing::Test {
protected:
    // 300 × 512 = 153,600 bytes, the figure every full run below logs.
    FakeDevice device{300 * 512};
    RecordingWindow window;
    TestRunner runner{window, device, [] { return std::string("09:04:05"); }};
};

TEST_F(VerifyTest, HealthyDriveLogsExactlyAsWithoutVerification) {
    // With no faults, verification adds nothing to the log.
    runner.TestButtonClick();
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "153,600 bytes tested", " ", "Finished Testing",
                                  "0 errors", "153,600 bytes tested"}));
}

TEST_F(VerifyTest, WritesTheMediumLostAreFoundAfterTheCacheIsDropped) {
    // The lost writes are caught only because the reads come from the medium after the cache is
    // dropped. Each lost block is logged once, in block order, so the count is 3 errors.
    device.mediumLosesWrites = {7, 8, 200};
    runner.TestButtonClick();
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "Error in block 7", "Error in block 8",
                                  "Error in block 200", "153,600 bytes tested", " ",
                                  "Finished Testing", "3 errors", "153,600 bytes tested"}));
}

TEST_F(VerifyTest, WithoutVerificationTheSameDrivePasses) {
    device.mediumLosesWrites = {7, 8, 200};
    // With reads served from the cache, the lost writes go unseen. log[4] is the error-count line,
    // after Testing, the bytes tested, the blank line and Finished Testing.
    runner.settings().verifyFromMedium = false;
    runner.TestButtonClick();
    EXPECT_EQ(window.log[4], "0 errors");
}

TEST_F(VerifyTest, MediumReadFailuresAreReportedPerBlock) {
    // A failed medium read logs the I/O error and code 1117, then the block error, and it counts
    // as a single error.
    device.mediumReadFails = {130};
    runner.TestButtonClick();
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "IO Error at Block 130: 1117", "Error in block 130",
                                  "153,600 bytes tested", " ", "Finished Testing", "1 errors",
                                  "153,600 bytes tested"}));
}

// A 4 KiB sector that fails: only its eight blocks are named, and the chunk around it is read
// again a sector at a time rather than block by block.
TEST_F(VerifyTest, ABadSectorFailsOnlyItsBlocksAtTheCostOfAFewReads) {
    // Blocks 16 to 23 make up the third 4 KiB sector of the first 128-block chunk.
    device.mediumReadFails = {16, 17, 18, 19, 20, 21, 22, 23};
    runner.TestButtonClick();
    std::vector<std::string> expected = {Testing};
    for (int block = 16; block < 24; ++block) {
        expected.push_back("IO Error at Block " + std::to_string(block) + ": 1117");
        expected.push_back("Error in block " + std::to_string(block));
    }
    const std::vector<std::string> closing = {"153,600 bytes tested", " ", "Finished Testing",
                                              "8 errors", "153,600 bytes tested"};
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_THAT(window.log, ElementsAreArray(expected));
    // 128 / 8 + 8 = 24 rereads: sixteen sector-sized reads over the chunk, plus one read for each
    // of the failed sector's eight blocks.
    EXPECT_EQ(device.mediumRereads.size(), 128U / 8 + 8);
}

// The flush failing says that something was lost, not what: the reads from the medium say that.
TEST_F(VerifyTest, AfterAFailedFlushTheFileIsStillReadBackFromTheMedium) {
    // The failed drop is logged at block 300, one past the last block (0 to 299), because it names
    // no block. The two lost blocks are still found, giving 1 + 2 = 3 errors.
    device.dropCacheCode = ResultCode::DeviceIoError;
    device.mediumLosesWrites = {7, 200};
    runner.TestButtonClick();
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "IO Error at Block 300: 1117", "Error in block 7",
                                  "Error in block 200", "153,600 bytes tested", " ",
                                  "Finished Testing", "3 errors", "153,600 bytes tested"}));
}

TEST_F(VerifyTest, AbortDuringTheFlushEndsTheFileUnverified) {
    // 4096 blocks give the flush enough data to report a Flushing phase before it ends.
    FakeDevice large(4096 * 512);
    large.mediumLosesWrites = {5};
    TestRunner largeRunner{window, large, [] { return std::string("09:04:05"); }};
    struct StopWhenFlushing : RunProgress {
        RecordingWindow& window;
        explicit StopWhenFlushing(RecordingWindow& w) : window(w) {}
        void progressed(const RunFigures& figures) override {
            // Stops as soon as any progress report shows the flush. The lost block 5 then goes
            // unreported and the count stays at 0.
            window.stop = window.stop || figures.phase == RunPhase::Flushing;
        }
    } stopper(window);
    largeRunner.setProgress(&stopper);
    largeRunner.TestButtonClick();
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "2,097,152 bytes tested", " ", "Finished Testing",
                                  "0 errors", "2,097,152 bytes tested"}));
    // One file shows that the abort started no further file.
    EXPECT_EQ(large.files.size(), 1U);
}

TEST_F(VerifyTest, AbortEndsTheVerification) {
    // Block 290 lies beyond where the abort lands, so nothing is found.
    device.mediumLosesWrites = {290};
    std::vector<std::string> statuses;
    window.onProcessEvents = [&] {
        if (window.status1.starts_with("Verifying")) {
            statuses.push_back(window.status1 + " / " + window.status2);
            window.stop = true;
        }
    };
    runner.TestButtonClick();
    // A single entry shows that verification stops at its first status.
    EXPECT_THAT(statuses, ElementsAreArray({"Verifying block 0 / 0 B"}));
    EXPECT_EQ(window.log[4], "0 errors");
}

TEST_F(VerifyTest, AbortIsHeardBetweenTheReadsOfAFailedChunk) {
    // Every block of the first 128-block chunk fails, so the chunk is reread block by block.
    for (std::int64_t block = 0; block < 128; ++block) {
        device.mediumReadFails.insert(block);
    }
    window.onProcessEvents = [&] {
        // The stop set while block 3 is shown takes effect before block 3 is logged. The result is
        // 3 errors rather than 128.
        if (window.status1 == "Verifying block 3") {
            window.stop = true;
        }
    };
    runner.TestButtonClick();
    EXPECT_THAT(
        window.log,
        ElementsAreArray({Testing, "IO Error at Block 0: 1117", "Error in block 0",
                          "IO Error at Block 1: 1117", "Error in block 1",
                          "IO Error at Block 2: 1117", "Error in block 2", "153,600 bytes tested",
                          " ", "Finished Testing", "3 errors", "153,600 bytes tested"}));
}

TEST_F(VerifyTest, AbortDuringVerificationStartsNoFurtherFile) {
    // 200 blocks × 512 bytes = 102,400 bytes, the size of the single file written.
    runner.settings().maxBlocksPerFile = 200;
    window.onProcessEvents = [&] {
        if (window.status1.starts_with("Verifying")) {
            window.stop = true;
        }
    };
    runner.TestButtonClick();
    EXPECT_EQ(device.files.size(), 1U);
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "102,400 bytes tested", " ", "Finished Testing",
                                  "0 errors", "102,400 bytes tested"}));
}

TEST_F(VerifyTest, NoVerificationAfterAbort) {
    device.mediumLosesWrites = {1};
    window.onProcessEvents = [&] {
        EXPECT_FALSE(window.status1.starts_with("Verifying"));
        // The stop comes during writing. 4,608 bytes is 9 blocks, and the check above fails if any
        // verification status appears afterwards.
        if (window.eventPasses == 10) {
            window.stop = true;
        }
    };
    runner.TestButtonClick();
    EXPECT_EQ(window.log[1], "4,608 bytes tested");
    EXPECT_EQ(window.log[4], "0 errors");
}

TEST_F(VerifyTest, EventsAreHandledAtLeastEvery64KiB) {
    std::vector<std::string> statuses;
    window.onProcessEvents = [&] {
        if (window.status1.starts_with("Verifying")) {
            statuses.push_back(window.status1 + " / " + window.status2);
        }
    };
    runner.TestButtonClick();
    // One status every 128 blocks of 512 bytes, that is every 64 KiB: blocks 0, 128 and 256.
    EXPECT_THAT(statuses,
                ElementsAreArray({"Verifying block 0 / 0 B", "Verifying block 128 / 64 KB",
                                  "Verifying block 256 / 128 KB"}));
}

// A flush that fails, or a writeback that failed during the cycle while the drive stayed, counts
// as an error even when every block then reads back right.
struct FlushCase {
    // Labels the generated test.
    const char* name;
    int dropCacheCode;
    int writebackCode;
};

class FlushFailureTest : public VerifyTest, public testing::WithParamInterface<FlushCase> {};

TEST_P(FlushFailureTest, CountsAsAnErrorEvenWhenTheMediumMatches) {
    device.dropCacheCode = GetParam().dropCacheCode;
    device.writebackCode = GetParam().writebackCode;
    runner.TestButtonClick();
    // The flush failure alone gives one error, logged at block 300. No block is named because
    // every block reads back right.
    EXPECT_THAT(window.log,
                ElementsAreArray({Testing, "IO Error at Block 300: 1117", "153,600 bytes tested",
                                  " ", "Finished Testing", "1 errors", "153,600 bytes tested"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlushFailureTest,
    testing::Values(FlushCase{"Flush", ResultCode::DeviceIoError, 0},
                    FlushCase{"Writeback", 0, ResultCode::DeviceIoError},
                    FlushCase{"WritebackThenReadOnly", ResultCode::AccessDenied,
                              ResultCode::DeviceIoError}),
    [](const testing::TestParamInfo<FlushCase>& param) { return std::string(param.param.name); });

} // namespace
