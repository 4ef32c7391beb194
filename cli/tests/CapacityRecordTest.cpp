#include "CapacityRun.h"
#include "RecordingWindow.h"
#include "RunRecorder.h"
#include "ShrunkDevice.h"

#include <gtest/gtest.h>

namespace {

// Four files over the storage of one: the first three are overwritten by the last, and the
// report must name their failures, not the last file's.
TEST(CapacityRecord, FailuresFoundAfterAllFilesAreWrittenGoToTheirOwnFile) {
    ShrunkDevice device(4096 * 512, 1024 * 512);
    RecordingWindow window;
    RunRecorder recorder;
    CapacitySettings settings;
    settings.maxBlocksPerFile = 1024;
    CapacityRun run(
        window, device, [] { return std::string("09:04:05"); }, settings, &recorder);
    run.execute();

    const std::vector<FileRecord>& files = recorder.files();
    ASSERT_EQ(files.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(files[i].failures.size(), 1U) << i;
        EXPECT_EQ(files[i].failures[0].block, 0) << i;
        EXPECT_EQ(files[i].failures[0].phase, RunPhase::Verifying) << i;
    }
    EXPECT_TRUE(files[3].failures.empty());
    EXPECT_EQ(recorder.errorLines(), 3);
}

} // namespace
