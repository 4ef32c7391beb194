#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/ResultCodes.h"
#include "engine/tests/TestRunner.h"
#include "util/IntToStrWithCommas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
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
    // Abort is clicked at the first pause for events at this block or later; -1: never.
    std::int64_t abortFrom = -1;
};

void PrintTo(const BatchCase& c, std::ostream* out) {
    *out << c.name;
}

struct Outcome {
    std::int64_t wentAtBlock = -1;
    std::vector<std::string> log;
    bool stop = false;
    std::map<std::string, std::vector<std::uint8_t>> cached;
    std::map<std::string, std::vector<std::uint8_t>> onMedium;
};

std::int64_t cycleBlock(const std::string& status) {
    const std::string prefix = "Testing block ";
    if (!status.starts_with(prefix)) {
        return -1;
    }
    std::string digits;
    std::copy_if(status.begin(), status.end(), std::back_inserter(digits), ::isdigit);
    return std::stoll(digits);
}

// abortAt: the block from which the run's first pause for events clicks Abort; it becomes the
// block where the click was heard. goneAt: where the drive goes instead of where the case says.
Outcome runOnce(const BatchCase& c, bool batched, std::int64_t& abortAt, std::int64_t goneAt = -1) {
    FakeDevice device(Blocks * 512);
    RecordingWindow window;
    TestRunner runner(window, device, [] { return std::string("09:04:05"); });
    runner.settings().batched = batched;
    c.setUp(device, runner.settings(), window);
    if (goneAt >= 0) {
        device.goneAtBlock = goneAt;
    }
    bool clicked = false;
    if (abortAt >= 0) {
        window.onProcessEvents = [&] {
            const std::int64_t block = cycleBlock(window.status1);
            if (!clicked && block >= abortAt) {
                clicked = true;
                abortAt = block;
                window.stop = true;
            }
        };
    }
    runner.TestButtonClick();
    Outcome outcome{device.wentAtBlock, window.log, window.stop, {}, {}};
    for (const auto& [name, file] : device.files) {
        outcome.cached[name] = file->cache;
        outcome.onMedium[name] = file->medium;
    }
    return outcome;
}

class BatchedCycleTest : public testing::TestWithParam<BatchCase> {};

// The block-by-block cycle is the reference: the batched one must give the same log, the same
// stop flag and the same files, to the byte. Batches hear Abort only between them, so the
// reference is stopped at the block where the batched run heard it; likewise a drive that goes
// away goes at the batch that met it.
TEST_P(BatchedCycleTest, GivesExactlyWhatTheBlockByBlockCycleGives) {
    std::int64_t abortAt = GetParam().abortFrom;
    const Outcome batched = runOnce(GetParam(), true, abortAt);
    const Outcome reference = runOnce(GetParam(), false, abortAt, batched.wentAtBlock);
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
        BatchCase{"DriveGone",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) { d.goneAtBlock = 1024; }},
        BatchCase{"Abort", [](FakeDevice&, RunSettings&, RecordingWindow&) {}, 1000},
        BatchCase{"AbortWhileABatchIsRedoneAfterItsFirstPass",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      for (std::int64_t block = 0; block < Blocks; block += 64) {
                          fault(d, Op::Write, block, ResultCode::DeviceIoError, 1);
                      }
                  },
                  1000},
        BatchCase{"AbortWhileEveryWriteFails",
                  [](FakeDevice& d, RunSettings&, RecordingWindow&) {
                      for (std::int64_t block = 900; block < Blocks; ++block) {
                          fault(d, Op::Write, block, ResultCode::DeviceIoError, 0);
                      }
                  },
                  1000},
        BatchCase{"AbortDuringTheVerification",
                  [](FakeDevice& d, RunSettings& settings, RecordingWindow& w) {
                      settings.maxBlocksPerFile = 3000;
                      d.mediumReadFails = {100};
                      w.onProcessEvents = [&w] {
                          w.stop = w.stop || w.status1 == "Verifying block 1,024";
                      };
                  }}),
    [](const testing::TestParamInfo<BatchCase>& param) { return std::string(param.param.name); });

// A stop inside a redone batch cuts off what the batch wrote ahead; where the drive refuses the
// cut, the log says so instead of leaving it unsaid.
TEST(BatchedCycleStopTest, ACutTheDriveRefusesIsLogged) {
    FakeDevice device(Blocks * 512);
    RecordingWindow window;
    TestRunner runner(window, device, [] { return std::string("09:04:05"); });
    device.truncateCode = ResultCode::DeviceIoError;
    for (std::int64_t block = 0; block < Blocks; block += 64) {
        fault(device, Op::Write, block, ResultCode::DeviceIoError, 1);
    }
    std::int64_t heardAt = -1;
    window.onProcessEvents = [&] {
        const std::int64_t block = cycleBlock(window.status1);
        // Inside a redone batch, the batch has written past the block the cycle is at.
        const bool insideABatch =
            !device.files.empty() &&
            static_cast<std::int64_t>(device.files.begin()->second->cache.size()) >
                (block + 1) * 512;
        if (heardAt < 0 && block >= 1000 && insideABatch) {
            heardAt = block;
            window.stop = true;
        }
    };
    runner.TestButtonClick();

    ASSERT_GE(heardAt, 1000);
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(),
                         "IO Error at Block " + std::to_string(heardAt) + ": 1117"),
              1);
    EXPECT_EQ(window.log[window.log.size() - 5],
              IntToStrWithCommas(heardAt * 512) + " bytes tested");
}

} // namespace
