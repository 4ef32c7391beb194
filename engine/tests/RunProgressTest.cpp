/*
 * Checks the figures and callbacks a run reports to its RunProgress on a 300-block fake drive. The
 * fixture caps files at 200 blocks, so a full run writes a 200-block file and then a 100-block
 * one. RecordingProgress keeps every callback in order of arrival. Each test starts a run with
 * TestButtonClick and then inspects the recorded sequence, which includes repeated figures within
 * one phase.
 */
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/ResultCodes.h"
#include "engine/tests/TestRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using testing::ElementsAre;
using testing::Pair;

namespace {

class RecordingProgress : public RunProgress {
public:
    void progressed(const RunFigures& figures) override { seen.push_back(figures); }
    void fileStarted(std::string_view path) override { files.emplace_back(path); }
    void fileEnded(std::int64_t bytes) override { fileBytes.push_back(bytes); }
    void blocksFailed(const BlockFailure& failure) override {
        failures.emplace_back(failure.block, failure.code);
    }

    std::vector<RunFigures> seen;
    std::vector<std::string> files;
    std::vector<std::int64_t> fileBytes;
    std::vector<std::pair<std::int64_t, int>> failures;
};

class RunProgressTest : public testing::Test {
protected:
    RunProgressTest() {
        runner.setProgress(&progress);
        // With 300 blocks on the device, this limit splits a full run into files of 200 and 100
        // blocks, which is what fileBytes and fileNumber 2 check.
        runner.settings().maxBlocksPerFile = 200;
    }
    FakeDevice device{300 * 512};
    RecordingWindow window;
    RecordingProgress progress;
    TestRunner runner{window, device, [] { return std::string("09:04:05"); }};
};

TEST_F(RunProgressTest, FiguresAddUpToWhatTheLogSays) {
    // The read fault at block 50 and the lost write at block 7 produce the expected failure list:
    // block 50 first with its read code and then with 0, followed by block 7 with 0 twice.
    device.faults = {{FakeDevice::Op::Read, 50, ResultCode::DeviceIoError}};
    device.mediumLosesWrites = {7};
    runner.TestButtonClick();

    ASSERT_FALSE(progress.seen.empty());
    const RunFigures& last = progress.seen.back();
    EXPECT_EQ(last.phase, RunPhase::Ended);
    EXPECT_EQ(last.fileNumber, 2);
    EXPECT_EQ(last.bytesExpected, 300 * 512);
    EXPECT_EQ(last.bytesTested, 300 * 512);
    EXPECT_EQ(last.bytesVerified, 300 * 512);
    EXPECT_EQ(last.errorCount, 3);
    EXPECT_EQ(last.ioErrorLines, 1);
    EXPECT_THAT(progress.fileBytes, ElementsAre(200 * 512, 100 * 512));
    // Block 7 is lost in both files.
    EXPECT_THAT(progress.failures, ElementsAre(Pair(50, ResultCode::DeviceIoError), Pair(50, 0),
                                               Pair(7, 0), Pair(7, 0)));
    EXPECT_EQ(window.log.back(), "153,600 bytes tested");
}

TEST_F(RunProgressTest, PhasesComeInTheirOrderForEachFile) {
    // One file holds all 300 blocks, so the merged phase list must show each phase once and never
    // return to Writing.
    runner.settings().maxBlocksPerFile = 300;
    runner.TestButtonClick();

    // Consecutive figures of the same phase are merged, so only the changes of phase are compared.
    std::vector<RunPhase> phases;
    for (const RunFigures& figures : progress.seen) {
        if (phases.empty() || phases.back() != figures.phase) {
            phases.push_back(figures.phase);
        }
    }
    EXPECT_THAT(phases, ElementsAre(RunPhase::Writing, RunPhase::Flushing, RunPhase::Verifying,
                                    RunPhase::Ended));
}

// The run knows how much it tests in all only once it has filled the drive; a stop never tells.
TEST_F(RunProgressTest, TheSpaceRunsOutOnlyWhenTheDriveIsFull) {
    runner.TestButtonClick();
    const auto ranOut = std::find_if(progress.seen.begin(), progress.seen.end(),
                                     [](const RunFigures& figures) { return figures.spaceRunOut; });
    ASSERT_NE(ranOut, progress.seen.end());
    EXPECT_EQ(ranOut->fileNumber, 2);
    EXPECT_EQ(bytesToTest(progress.seen.back()), 300 * 512);

    // A second runner on a fresh device shares the window. The hook set below raises the stop flag
    // at the first event pass, so this run ends by a stop rather than by a full drive.
    RecordingProgress stopped;
    FakeDevice other{300 * 512};
    TestRunner stopping{window, other, [] { return std::string("09:04:05"); }};
    stopping.setProgress(&stopped);
    window.onProcessEvents = [this] { window.setStopFlag(true); };
    stopping.TestButtonClick();
    ASSERT_FALSE(stopped.seen.empty());
    EXPECT_FALSE(stopped.seen.back().spaceRunOut);
    // Even the stopped run reports all 300 blocks as what there is to test.
    EXPECT_EQ(bytesToTest(stopped.seen.back()), 300 * 512);
}

} // namespace
