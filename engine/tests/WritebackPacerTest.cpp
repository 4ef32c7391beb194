/*
 * Tests WritebackPacer against WritebackLog, a TestFile whose reads and writes do nothing and
 * which records how far writeback was started and how far it was waited for. The loop tells the
 * pacer through written how far the file's data ends. due says whether the pacer wants to be told.
 * flushStep moves the remainder to the medium in steps until it returns false. firstFailure keeps
 * the first wait that failed.
 */
#include "engine/WritebackPacer.h"
#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// A file that only records which ranges were sent to the medium and waited for.
class WritebackLog : public TestFile {
public:
    int write(std::int64_t, const std::uint8_t*, std::size_t) override { return 0; }
    int read(std::int64_t, std::uint8_t*, std::size_t) override { return 0; }
    void startWriteback(std::int64_t offset, std::int64_t size) override {
        // Started ranges must follow one another with no gap and no overlap.
        EXPECT_EQ(offset, started);
        started = offset + size;
    }
    int waitWriteback(std::int64_t offset, std::int64_t size) override {
        // Waits also follow in order, and no wait may go past what was started.
        EXPECT_EQ(offset, onMedium);
        EXPECT_LE(offset + size, started) << "waits only for what was sent";
        longestWait = std::max(longestWait, size);
        onMedium = offset + size;
        // A wait whose end passes failFrom fails. Example: with failFrom at 2 MiB, the first wait
        // ending past 2 MiB returns DeviceIoError.
        return onMedium > failFrom ? ResultCode::DeviceIoError : ResultCode::Success;
    }
    int dropCache() override { return 0; }
    int readFromMedium(std::int64_t, std::uint8_t*, std::size_t) override { return 0; }
    int truncate(std::int64_t) override { return 0; }
    void close() override {}

    std::int64_t started = 0;
    std::int64_t onMedium = 0;
    std::int64_t longestWait = 0;
    // INT64_MAX means no wait fails unless a test lowers it.
    std::int64_t failFrom = INT64_MAX;
};

class UnwrittenData : public testing::TestWithParam<bool> {};

// The run tells the pacer of every block, or only when it is due; either way what waits in the
// cache stays bounded.
TEST_P(UnwrittenData, StaysUnderTheLagAndTheFlushGoesInSmallSteps) {
    const bool onlyWhenDue = GetParam();
    WritebackLog file;
    WritebackPacer pacer(file);
    std::int64_t mostUnwritten = 0;
    for (std::int64_t end = 512; end <= 20 * MiB + 512; end += 512) {
        // Measured before the pacer is told about end, so this is the worst backlog that could
        // build up.
        mostUnwritten = std::max(mostUnwritten, end - file.onMedium);
        if (!onlyWhenDue || pacer.due(end)) {
            ASSERT_EQ(pacer.written(end), ResultCode::Success);
            EXPECT_FALSE(pacer.due(end));
        }
    }
    // When the pacer is told only when due, up to a Step of data may be written without its being
    // told. When it is told after every block, the untold amount is one 512-byte block.
    const std::int64_t notYetTold = onlyWhenDue ? WritebackPacer::Step : 512;
    EXPECT_LE(mostUnwritten, WritebackPacer::Lag + WritebackPacer::Step + notYetTold);
    EXPECT_GT(file.onMedium, 0) << "the run must not leave it all to the flush";

    const std::int64_t end = 20 * MiB + 512;
    int steps = 0;
    // The cap of 100 steps turns a flush that never ends into a test failure.
    while (pacer.flushStep(end)) {
        ++steps;
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(file.onMedium, end);
    // Each wait covered at most one Step, so no single wait had to cover the whole backlog.
    EXPECT_LE(file.longestWait, WritebackPacer::Step);
    EXPECT_EQ(pacer.firstFailure(), ResultCode::Success);
}

INSTANTIATE_TEST_SUITE_P(Told, UnwrittenData, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& param) {
                             return param.param ? "WhenDue" : "EveryBlock";
                         });

TEST(WritebackPacerTest, TheFirstFailedWritebackIsKeptForTheFlush) {
    WritebackLog file;
    file.failFrom = 2 * MiB;
    WritebackPacer pacer(file);
    int firstReported = ResultCode::Success;
    // 10 MiB ensures the run goes well past failFrom, so some wait fails while written is being
    // called.
    for (std::int64_t end = 512; end <= 10 * MiB; end += 512) {
        const int code = pacer.written(end);
        if (firstReported == ResultCode::Success) {
            firstReported = code;
        }
    }
    EXPECT_EQ(firstReported, ResultCode::DeviceIoError);
    // The failure stays recorded for the flush to report, even after written has returned it.
    EXPECT_EQ(pacer.firstFailure(), ResultCode::DeviceIoError);
}

} // namespace
