/*
 * Runs CapacityRun against FakeDevice and ShrunkDevice and compares the window's whole log with
 * the expected lines, one by one. Each test builds a device, a RecordingWindow and a run with a
 * fixed clock, calls execute once, then checks the log, the progress figures or the thrown
 * exception. Phases keeps the last figures the run reports, so a test can read the phase and byte
 * counts while the run is going and after it ends. The expected numbers follow from the block
 * counts: each block is 512 bytes, as 300 blocks giving 153,600 bytes shows.
 */
#include "engine/CapacityRun.h"
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "ShrunkDevice.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAreArray;
using Lines = std::vector<std::string>;

namespace {

// With the clock fixed, every file name starts with 09-04-05, so the expected logs can name each
// file exactly.
const TimeTextSource timeText = [] { return std::string("09:04:05"); };

// The first file has no suffix and each later one gets its number: file(3) gives
// "/media/E/09-04-05_3.XXX".
std::string file(int clash) {
    return clash == 1 ? "/media/E/09-04-05.XXX"
                      : "/media/E/09-04-05_" + std::to_string(clash) + ".XXX";
}

// This is the line the run logs as it starts each file.
std::string testing(int clash) {
    return "Testing \"" + file(clash) + "\"";
}

// Keeps only the latest figures, so a check made after execute sees where the run ended.
class Phases : public RunProgress {
public:
    void progressed(const RunFigures& figures) override { last = figures; }
    RunFigures last;
};

// The run id is fixed, and the limit per file defaults to the run's own maximum unless a test
// shrinks it.
CapacitySettings settings(std::int64_t maxBlocksPerFile = MaxBlocksPerFile) {
    CapacitySettings result;
    result.runId = 0x5eed;
    result.maxBlocksPerFile = maxBlocksPerFile;
    return result;
}

TEST(CapacityRunTest, AHealthyDriveKeepsThePlainRunsLogAndHoldsAllItsData) {
    FakeDevice device(300 * BlockBytes);
    RecordingWindow window;
    CapacityRun run({window, device, timeText}, settings());
    run.execute();
    // One file fills all 300 blocks, 300 × 512 = 153,600 bytes, and with no errors all of it holds
    // its data.
    EXPECT_THAT(window.log,
                ElementsAreArray(Lines{testing(1), "153,600 bytes tested", " ", "Finished Testing",
                                       "0 errors", "153,600 bytes tested",
                                       "153,600 bytes hold their data", "0 bytes lost"}));
}

// Four files of 1024 blocks on 1024 blocks of storage: the last file's writes land on the
// storage of the first three.
TEST(CapacityRunTest, AWrappingDriveNamesWhereTheDataWentAndItsRealCapacity) {
    // The device reports 4096 blocks but stores 1024; with Wraps, writes beyond the stored size
    // land on earlier storage.
    ShrunkDevice device(4096 * BlockBytes, 1024 * BlockBytes, ShrunkDevice::Beyond::Wraps);
    device.usedBefore = 8192;
    RecordingWindow window;
    // A limit of 1024 blocks makes four files of 524,288 bytes each, filling the 4096 reported
    // blocks.
    CapacityRun run({window, device, timeText}, settings(1024));
    run.execute();
    const std::string overwritten =
        "\": overwritten, they hold the data of blocks 0 to 1023 of \"" + file(4) + "\"";
    // 4 × 524,288 = 2,097,152 bytes tested; the first three files lose 3 × 1024 = 3072 blocks, or
    // 1,572,864 bytes; 532,480 is the 524,288 that held plus the 8,192 of usedBefore.
    EXPECT_THAT(window.log,
                ElementsAreArray(
                    Lines{testing(1), "524,288 bytes tested", testing(2), "524,288 bytes tested",
                          testing(3), "524,288 bytes tested", testing(4), "524,288 bytes tested",
                          "Error in blocks 0 to 1023 of \"" + file(1) + overwritten,
                          "Error in blocks 0 to 1023 of \"" + file(2) + overwritten,
                          "Error in blocks 0 to 1023 of \"" + file(3) + overwritten, " ",
                          "Finished Testing", "3072 errors", "2,097,152 bytes tested",
                          "524,288 bytes hold their data", "1,572,864 bytes lost",
                          "Real capacity as measured: 532,480 bytes"}));
}

TEST(CapacityRunTest, WritesPastTheRealSizeThatReadBackAsZerosAreLost) {
    // The device reports 3000 blocks and stores 1000; with Limbo, writes past block 999 read back
    // as zeros.
    ShrunkDevice device(3000 * BlockBytes, 1000 * BlockBytes, ShrunkDevice::Beyond::Limbo);
    RecordingWindow window;
    // With a limit of 2000 blocks, file 1 takes blocks 0–1999 (1,024,000 bytes) and file 2 takes
    // the last 1000 (512,000 bytes). Only file 1's first 1000 blocks survive, so 2000 blocks, or
    // 1,024,000 bytes, are lost.
    CapacityRun run({window, device, timeText}, settings(2000));
    run.execute();
    EXPECT_THAT(
        window.log,
        ElementsAreArray(Lines{
            testing(1), "1,024,000 bytes tested", testing(2), "512,000 bytes tested",
            "Error in blocks 1000 to 1999 of \"" + file(1) + "\": corrupted, the data is lost",
            "Error in blocks 0 to 999 of \"" + file(2) + "\": corrupted, the data is lost", " ",
            "Finished Testing", "2000 errors", "1,536,000 bytes tested",
            "512,000 bytes hold their data", "1,024,000 bytes lost"}));
}

// The volume takes only part of the last large write: the file ends at the last block that fit,
// with no error.
TEST(CapacityRunTest, AFullVolumeIsTheNormalEndEvenInTheMiddleOfAWrite) {
    // Reported and real size are both 1000 blocks, below the default limit, so the single file
    // stops at 512,000 bytes when the volume is full.
    ShrunkDevice device(1000 * BlockBytes, 1000 * BlockBytes);
    RecordingWindow window;
    CapacityRun run({window, device, timeText}, settings());
    run.execute();
    EXPECT_THAT(window.log,
                ElementsAreArray(Lines{testing(1), "512,000 bytes tested", " ", "Finished Testing",
                                       "0 errors", "512,000 bytes tested",
                                       "512,000 bytes hold their data", "0 bytes lost"}));
}

TEST(CapacityRunTest, LostWritesAndABadSectorAreNamedByTheirBlocks) {
    FakeDevice device(300 * BlockBytes);
    // The lost writes at blocks 7 and 8 show up as corrupted data.
    device.mediumLosesWrites = {7, 8};
    // The eight failing reads come back unreadable with code 1117.
    device.mediumReadFails = {128, 129, 130, 131, 132, 133, 134, 135};
    RecordingWindow window;
    CapacityRun run({window, device, timeText}, settings());
    run.execute();
    // There are ten bad blocks in all: 10 × 512 = 5,120 bytes lost, and 153,600 − 5,120 = 148,480
    // hold.
    EXPECT_THAT(window.log,
                ElementsAreArray(Lines{
                    testing(1), "153,600 bytes tested",
                    "Error in blocks 7 to 8 of \"" + file(1) + "\": corrupted, the data is lost",
                    "Error in blocks 128 to 135 of \"" + file(1) + "\": unreadable, IO error 1117",
                    " ", "Finished Testing", "10 errors", "153,600 bytes tested",
                    "148,480 bytes hold their data", "5,120 bytes lost"}));
}

// Abort in any phase ends the run at its next chunk, closes every file and still writes the
// closing lines; what was not read back is not judged.
TEST(CapacityRunTest, AbortEndsEveryPhase) {
    // Each phase gets a fresh device and window. Stop is set at the second event pass seen in that
    // phase, so it lands after at least one chunk of the phase.
    for (const RunPhase phase : {RunPhase::Writing, RunPhase::Flushing, RunPhase::Verifying}) {
        FakeDevice device(4000 * BlockBytes);
        RecordingWindow window;
        Phases phases;
        int passesInPhase = 0;
        window.onProcessEvents = [&] {
            if (phases.last.phase == phase && ++passesInPhase == 2) {
                window.stop = true;
            }
        };
        CapacityRun run({window, device, timeText, &phases}, settings());
        run.execute();
        const std::int64_t verified = phases.last.bytesVerified;
        // The second-to-last line is the error count, so the log ends with it and the tested
        // bytes, with no hold or lost lines, because nothing was judged.
        EXPECT_EQ(window.log.end()[-2], "0 errors") << static_cast<int>(phase);
        EXPECT_FALSE(run.figures().readBackDone) << static_cast<int>(phase);
        // Only a stop while verifying has verified anything: 128 blocks.
        EXPECT_EQ(verified, phase == RunPhase::Verifying ? 128 * BlockBytes : 0)
            << static_cast<int>(phase);
        // A stop while writing leaves 512 blocks tested; a stop in a later phase comes after all
        // 4000 blocks were written.
        EXPECT_EQ(phases.last.bytesTested,
                  phase == RunPhase::Writing ? 512 * BlockBytes : 4000 * BlockBytes)
            << static_cast<int>(phase);
    }
}

TEST(CapacityRunTest, ADriveThatGoesAwayIsNotReadBack) {
    FakeDevice device(3000 * BlockBytes);
    device.goneAtBlock = 1024;
    RecordingWindow window;
    Phases phases;
    CapacityRun run({window, device, timeText, &phases}, settings());
    run.execute();
    // Code 21 is the device's default goneCode. The run logs one error at block 1024 and ends
    // without the hold and lost lines.
    EXPECT_THAT(window.log, ElementsAreArray(Lines{testing(1), "IO Error at Block 1024: 21",
                                                   "524,288 bytes tested", " ", "Finished Testing",
                                                   "1 errors", "524,288 bytes tested"}));
    EXPECT_TRUE(phases.last.driveGone);
    EXPECT_EQ(phases.last.bytesVerified, 0);
}

TEST(CapacityRunTest, AFileThatCannotBeClosedEndsTheRunWithItsCodeAfterAllAreClosed) {
    FakeDevice device(300 * BlockBytes);
    // Every close throws with this code. The test expects the code to come out of execute, and
    // expects Abort to be disabled afterwards.
    device.closeCode = ResultCode::DeviceIoError;
    RecordingWindow window;
    CapacityRun run({window, device, timeText}, settings());
    try {
        run.execute();
        ADD_FAILURE() << "no exception";
    } catch (const IoException& error) {
        EXPECT_EQ(error.code(), ResultCode::DeviceIoError);
    }
    EXPECT_FALSE(window.abortEnabled);
}

} // namespace
