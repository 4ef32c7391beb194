#include "DeviceTest.h"
#include "VolumeRun.h"
#include "testbed/Devices.h"
#include "util/IntToStrWithCommas.h"

#include <gmock/gmock.h>

#include <set>
#include <sys/mount.h>
#include <sys/stat.h>

using testing::Contains;
using testing::ElementsAreArray;

namespace {

constexpr std::int64_t VolumeBytes = 16 * 1024 * 1024;
// Once this file exists, every write that reaches the medium fails with EIO.
constexpr const char* WritesFail = "writes-fail";
constexpr std::int64_t FirstFailingBlock = 2000;

std::unique_ptr<FaultyVolume>
makeVolumeWhoseWritesCanFail(unsigned long mountFlags,
                             const std::vector<std::string>& formatOptions = {}) {
    return makeVolume([mountFlags, formatOptions](const std::string& scratch) {
        DeviceSetup setup =
            ramDisk(VolumeBytes,
                    {"error-pwrite-rate=100%", "error-pwrite-file=" + scratch + "/" + WritesFail});
        setup.mountFlags = mountFlags;
        setup.formatOptions = formatOptions;
        return setup;
    });
}

// The blocks where the write errors were switched on and Abort was clicked; -1 when not yet.
struct Switched {
    std::int64_t failingFrom = -1;
    std::int64_t abortedAt = -1;
};

// Switches the write errors on at the first pause for events at failFrom or later, and clicks
// Abort at the first pause at least abortAfter blocks past that one. Where the pauses fall
// depends on how fast the batches ran, so the abort counts from the switch, not from failFrom.
void failWrites(VolumeRun& run, FaultyVolume& volume, Switched& switched, std::int64_t failFrom,
                std::int64_t abortAfter = -1) {
    run.window.onProcessEvents = [&run, &volume, &switched, failFrom, abortAfter] {
        const std::int64_t block = blockShown(run.window.status1, "Testing block ");
        if (switched.failingFrom < 0 && block >= failFrom) {
            volume.createScratchFile(WritesFail);
            switched.failingFrom = block;
        }
        if (abortAfter >= 0 && switched.failingFrom >= 0 && switched.abortedAt < 0 &&
            block >= switched.failingFrom + abortAfter) {
            run.window.stop = true;
            switched.abortedAt = block;
        }
    };
}

std::vector<std::string> tail(const std::vector<std::string>& log, std::size_t count) {
    return {log.end() - static_cast<std::ptrdiff_t>(std::min(count, log.size())), log.end()};
}

using FailingWritesTest = DeviceTest;

// Mounted to write through (the sync option): each write reaches the medium before it returns,
// so each failure shows at once. Without a journal: the first failing write would abort it and
// turn the file system read-only, and the run would rightly end there, as on a drive that went
// away.
TEST_F(FailingWritesTest, EachFailureIsReportedTheRunGoesOnAndAbortEndsIt) {
    const auto volume = makeVolumeWhoseWritesCanFail(MS_SYNCHRONOUS, {"-O", "^has_journal"});
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);
    Switched switched;
    failWrites(run, *volume, switched, FirstFailingBlock, 200);

    run.run();

    const std::vector<std::string>& log = run.window.log;
    ASSERT_GE(log.size(), 6U);
    const std::vector<std::string> between(log.begin() + 1, log.end() - 5);
    EXPECT_EQ(linesStartingWith(between, "IO Error at Block ").size(), between.size())
        << "only write failures are reported while the cycle reads back through the cache";
    const std::vector<std::int64_t> failed = blocksOf(log, "IO Error at Block ");
    const std::set<std::int64_t> failedBlocks(failed.begin(), failed.end());
    std::vector<std::int64_t> expectedBlocks;
    for (std::int64_t block = switched.failingFrom; block <= switched.abortedAt; ++block) {
        expectedBlocks.push_back(block);
    }
    EXPECT_THAT(failedBlocks, ElementsAreArray(expectedBlocks));
    const std::int64_t bytes = switched.abortedAt * 512;
    std::vector<std::string> closing = {IntToStrWithCommas(bytes) + " bytes tested"};
    const std::vector<std::string> summary = closingLines(0, bytes);
    closing.insert(closing.end(), summary.begin(), summary.end());
    EXPECT_THAT(tail(log, 5), ElementsAreArray(closing));
    EXPECT_FALSE(run.window.abortEnabled);
}

// Buffered, the writes reach the medium only when the file is flushed before the verification;
// that flush fails, and the run says so at the block where the cycle ended.
// The file system keeps the pages it could not write in the cache, so the verification then
// reads them from there and finds them matching: the failed flush is the only sign, and it
// counts as an error so that the summary cannot read "0 errors".
TEST_F(FailingWritesTest, TheFlushBeforeTheVerificationReportsTheFailure) {
    const auto volume = makeVolumeWhoseWritesCanFail(0);
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);
    Switched switched;
    failWrites(run, *volume, switched, FirstFailingBlock);

    run.run();

    struct stat file {};
    ASSERT_EQ(::stat(run.firstFilePath().c_str(), &file), 0);
    const std::int64_t blocks = file.st_size / 512;
    EXPECT_THAT(run.window.log, Contains("IO Error at Block " + std::to_string(blocks) + ": 1117"));
    const std::int64_t errors =
        static_cast<std::int64_t>(linesStartingWith(run.window.log, "Error in block ").size());
    EXPECT_THAT(tail(run.window.log, 4), ElementsAreArray(closingLines(errors + 1, blocks * 512)));
}

} // namespace
