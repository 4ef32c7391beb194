/*
 * Fills a healthy RAM-backed volume through a whole run and expects a log with no error at all.
 */
#include "DeviceTest.h"
#include "VolumeRun.h"
#include "testbed/Devices.h"
#include "util/IntToStrWithCommas.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::ElementsAreArray;

namespace {

constexpr std::int64_t VolumeBytes = 32 * 1024 * 1024;

using HealthyDeviceTest = DeviceTest;

TEST_F(HealthyDeviceTest, FillsTheFreeSpaceAndReadsBackWithoutAWord) {
    const auto volume = makeVolume([](const std::string&) { return ramDisk(VolumeBytes); });
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);
    // Taken before the run, so that the test file can be checked to have filled at least the space
    // that was free.
    const std::int64_t freeBefore = SystemFileService(volume->table()).DiskFree(5);

    run.run();

    struct stat file {};
    ASSERT_EQ(::stat(run.firstFilePath().c_str(), &file), 0);
    const std::int64_t bytes = file.st_size;
    // The whole log is compared, so any extra line, such as an error, fails the test.
    std::vector<std::string> expected = {"Testing \"" + run.firstFilePath() + "\"",
                                         IntToStrWithCommas(bytes) + " bytes tested"};
    const std::vector<std::string> closing = closingLines(0, bytes);
    expected.insert(expected.end(), closing.begin(), closing.end());
    EXPECT_THAT(run.window.log, ElementsAreArray(expected));
    EXPECT_GE(bytes, freeBefore);
    // The abort control must be off once the run has ended.
    EXPECT_FALSE(run.window.abortEnabled);
}

} // namespace
