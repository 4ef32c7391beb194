/*
 * Runs on a device whose sectors in one range keep their old data when written, and checks that
 * the run reports as errors exactly the file blocks on those sectors.
 */
#include "DeviceTest.h"
#include "VolumeRun.h"
#include "testbed/Devices.h"
#include "testbed/FileExtents.h"
#include "util/IntToStrWithCommas.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t VolumeBytes = 32 * MiB;
// 37 sectors in the volume's first run of data blocks, on no file-system block boundary, so
// that the blocks found must be exactly the sectors that were lost.
constexpr std::int64_t StuckFirst = 12 * MiB + 3 * 512;
// 40 - 3 = 37 sectors, which the count asserted below relies on.
constexpr std::int64_t StuckEnd = 12 * MiB + 40 * 512;

using LostWritesTest = DeviceTest;

TEST_F(LostWritesTest, ExactlyTheBlocksOnTheSectorsThatKeptOldDataAreErrors) {
    const auto volume = makeVolume([](const std::string& scratch) {
        return stuckSectorsDisk(scratch, VolumeBytes, StuckFirst, StuckEnd);
    });
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);

    run.run();

    struct stat file {};
    ASSERT_EQ(::stat(run.firstFilePath().c_str(), &file), 0);
    const auto bytes = static_cast<std::uint64_t>(file.st_size);
    // Maps the stuck device range onto the test file through its extents, giving the blocks that
    // must read back wrong.
    const std::vector<std::int64_t> lost =
        blocksOnDevice(fileExtents(run.firstFilePath()), bytes, StuckFirst, StuckEnd);
    // Fewer blocks would mean part of the stuck range lies outside the file, and the exact match
    // below would no longer hold.
    ASSERT_EQ(lost.size(), (StuckEnd - StuckFirst) / 512)
        << "the stuck sectors must lie wholly inside the test file";
    // Both lists are in order, so the errors must appear in the same order as the blocks.
    EXPECT_THAT(blocksOf(run.window.log, "Error in block "), ElementsAreArray(lost));
    // Lost writes read back as wrong data, not as read failures.
    EXPECT_THAT(linesStartingWith(run.window.log, "IO Error"), IsEmpty());
    const std::vector<std::string> closing =
        closingLines(static_cast<std::int64_t>(lost.size()), static_cast<std::int64_t>(bytes));
    ASSERT_GE(run.window.log.size(), closing.size());
    // The last four log lines must be the closing lines; the guard above keeps this slice inside
    // the log.
    EXPECT_THAT(std::vector<std::string>(run.window.log.end() - 4, run.window.log.end()),
                ElementsAreArray(closing));
}

} // namespace
