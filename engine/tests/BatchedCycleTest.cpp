#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "ResultCodes.h"
#include "TestRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Op = FakeDevice::Op;

constexpr std::int64_t Blocks = 20000; // room for batches before the volume nears its end

struct BatchCase {
    const char* name;
    std::function<void(FakeDevice&, RunSettings&, RecordingWindow&)> setUp;
};

void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

struct Outcome {
    std::vector<std::string> log;
    bool stop = false;
    std::map<std::string, std::vector<std::uint8_t>> cached;
    std::map<std::string, std::vector<std::uint8_t>> onMedium;
};

Outcome runOnce(const BatchCase& c, bool batched) {
    FakeDevice device(Blocks * 512);
    RecordingWindow window;
    TestRunner runner(window, device, [] { return std::string("09:04:05"); });
    runner.settings().batched = batched;
    c.setUp(device, runner.settings(), window);
    runner.TestButtonClick();
    Outcome outcome{window.log, window.stop, {}, {}};
    for (const auto& [name, file] : device.files) {
        outcome.cached[name] = file->cache;
        outcome.onMedium[name] = file->medium;
    }
    return outcome;
}

class BatchedCycleTest : public testing::TestWithParam<BatchCase> {};

// The block-by-block cycle is the reference: the batched one must give the same log, the same
// stop flag and the same files, to the byte.
TEST_P(BatchedCycleTest, GivesExactlyWhatTheBlockByBlockCycleGives) {
    const Outcome reference = runOnce(GetParam(), false);
    const Outcome batched = runOnce(GetParam(), true);
    EXPECT_EQ(batched.log, reference.log);
    EXPECT_EQ(batched.stop, reference.stop);
    EXPECT_TRUE(batched.cached == reference.cached) << "the files differ";
    EXPECT_TRUE(batched.onMedium == reference.onMedium) << "the medium differs";
}

void fault(FakeDevice& device, Op op, std::int64_t block, int code, int pass) {
    device.faults.push_back({op, block, code, pass});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchedCycleTest,
    testing::Values(
        BatchCase{"Healthy", [](FakeDevice&, RunSettings&, RecordingWindow&) {}},
        BatchCase{"FilesEndingInsideABatch",
                  [](FakeDevice&, RunSettings& settings, RecordingWindow&) {
                      settings.maxBlocksPerFile = 1000;
                  }},
        BatchCase{"FailedFirstWriteInsideABatch",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Write, 700, ResultCode::DeviceIoError, 0);
                  }},
        BatchCase{"FailedSecondWriteAtABatchsStart",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Write, 512, ResultCode::DeviceIoError, 1);
                  }},
        BatchCase{"FailedReadAtABatchsEnd",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Read, 1023, ResultCode::DeviceIoError, 0);
                  }},
        BatchCase{"ShortRead",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Read, 800, ResultCode::ShortRead, 1);
                  }},
        BatchCase{"ShortWrite",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Write, 600, ResultCode::ShortWrite, 0);
                  }},
        BatchCase{"SeveralFaultsInOneBatch",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      fault(d, Op::Write, 530, ResultCode::DeviceIoError, 1);
                      fault(d, Op::Read, 531, ResultCode::DeviceIoError, 0);
                      fault(d, Op::Read, 900, ResultCode::AccessDenied, 1);
                  }},
        // The free-space query says more than there is, so a batch meets the full volume.
        BatchCase{"FullVolumeInsideABatch",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      d.capacity = 1500 * 512;
                      d.freeOverride = 1LL << 40;
                  }},
        BatchCase{"MismatchesInsideABatch",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      d.cacheGarbles = {512, 700, 1023};
                      fault(d, Op::Write, 701, ResultCode::DeviceIoError, 1);
                  }},
        BatchCase{"WritesTheMediumLoses",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      d.mediumLosesWrites = {5, 700, 19000};
                  }},
        BatchCase{"DriveGoneAtABatchsStart",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) { d.goneAtBlock = 1024; }},
        BatchCase{"AbortAtABatchsStart",
                  [](FakeDevice&, RunSettings&, RecordingWindow& w) {
                      w.onProcessEvents = [&w] {
                          w.stop = w.stop || w.status1 == "Testing block 1,024";
                      };
                  }}),
    [](const testing::TestParamInfo<BatchCase>& param) { return std::string(param.param.name); });

} // namespace
