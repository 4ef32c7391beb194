// What every kind of run that fills a drive promises, whatever it writes into a block: each case
// runs against each kind and fails on either.
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "engine/RunFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* FirstFile = "/media/E/09-04-05.XXX";

class Phases : public RunProgress {
public:
    void progressed(const RunFigures& figures) override { last = figures; }
    RunFigures last;
};

struct Bed {
    explicit Bed(std::int64_t blocks) : device(blocks * BlockBytes) {}

    // Runs a test of the kind; the time text is the locale's.
    void run(RunKind kind, std::string timeText = "09:04:05") {
        RunRequest request;
        request.kind = kind;
        request.runId = 0x5eed;
        request.settings.maxBlocksPerFile = maxBlocksPerFile;
        const std::unique_ptr<DriveRun> run =
            makeRun(request, {window, device, [timeText] { return timeText; }, &phases});
        run->execute();
    }
    // Calls act once, at the window's nth event pass in phase.
    void inPhase(RunPhase phase, int nth, std::function<void()> act) {
        window.onProcessEvents = [this, phase, nth, act, passes = 0]() mutable {
            if (phases.last.phase == phase && ++passes == nth) {
                act();
            }
        };
    }
    // The four lines from " " on; the capacity test adds its own after them.
    std::vector<std::string> closingLines() const {
        const auto finished = std::find(window.log.begin(), window.log.end(), "Finished Testing");
        if (finished == window.log.begin() || window.log.end() - finished < 3) {
            return {"", "", "", ""};
        }
        return {finished - 1, finished + 3};
    }
    std::ptrdiff_t testingLines() const {
        return std::count_if(window.log.begin(), window.log.end(),
                             [](const std::string& line) { return line.starts_with("Testing "); });
    }

    FakeDevice device;
    RecordingWindow window;
    Phases phases;
    std::int64_t maxBlocksPerFile = MaxBlocksPerFile;
};

// A device call that waits, as a slow drive's can, until the window has handled events or 2 s
// have passed: made on the run's own thread, it sees no event pass.
struct CallsThatWait {
    void eventPass() { passes += inCall ? 1 : 0; }
    void call() {
        ++calls;
        inCall = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (passes == 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        inCall = false;
        callsWithPasses += passes.exchange(0) > 0 ? 1 : 0;
    }

    std::atomic<bool> inCall = false;
    std::atomic<int> passes = 0;
    int calls = 0;
    int callsWithPasses = 0;
};

class RunContract : public testing::TestWithParam<RunKind> {};

TEST_P(RunContract, ANameTakenByAnEarlierFileGetsANumberAndTheFileIsKept) {
    Bed bed(600);
    ASSERT_EQ(bed.device.create('E', FirstFile).code, ResultCode::Success);
    bed.run(GetParam());
    EXPECT_EQ(bed.window.log.front(), "Testing \"/media/E/09-04-05_2.XXX\"");
    EXPECT_TRUE(bed.device.file(FirstFile).cache.empty());
}

TEST_P(RunContract, ASeparatorInTheLocalesTimeIsAnInvalidNameAndNothingIsCreated) {
    Bed bed(600);
    try {
        bed.run(GetParam(), "09/04/05");
        ADD_FAILURE() << "no exception";
    } catch (const IoException& error) {
        EXPECT_EQ(error.code(), ResultCode::InvalidFilename);
    }
    EXPECT_TRUE(bed.device.files.empty());
    EXPECT_FALSE(bed.window.abortEnabled);
}

// The writeback failure is the cause; the drive may then turn read-only, and the drop of the
// cache tells only that.
TEST_P(RunContract, AFailedFlushNamesTheWritebackFailureCountsAndStillReadsBack) {
    Bed bed(600);
    bed.device.writebackCode = ResultCode::DeviceIoError;
    bed.device.dropCacheCode = ResultCode::AccessDenied;
    bed.run(GetParam());
    EXPECT_THAT(bed.window.log, Contains(EndsWith(": 1117")));
    EXPECT_THAT(bed.window.log, Not(Contains(EndsWith(": 5"))));
    EXPECT_EQ(bed.closingLines()[2], "1 errors");
    EXPECT_EQ(bed.phases.last.bytesVerified, 600 * BlockBytes);
}

// A slow drive's last flush of a file takes its time and cannot be cut short: the window goes on
// handling events meanwhile, and an Abort there ends the run before the file is read back.
TEST_P(RunContract, TheWindowHandlesEventsWhileAFileLeavesTheCache) {
    Bed bed(600);
    std::atomic<bool> dropping = false;
    std::atomic<bool> abortedThen = false;
    bed.window.onProcessEvents = [&] {
        if (dropping) {
            bed.window.stop = true;
            abortedThen = true;
        }
    };
    bed.device.onDropCache = [&] {
        dropping = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!abortedThen && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        dropping = false;
    };
    bed.run(GetParam());
    EXPECT_TRUE(abortedThen);
    EXPECT_EQ(bed.closingLines()[1], "Finished Testing");
    EXPECT_EQ(bed.phases.last.bytesVerified, 0);
}

// Each read of the read-back may wait for a slow drive too: no wait goes without event passes.
TEST_P(RunContract, TheWindowHandlesEventsWhileAReadBackReadWaits) {
    Bed bed(600);
    CallsThatWait reads;
    bed.window.onProcessEvents = [&reads] { reads.eventPass(); };
    bed.device.onReadAfterDrop = [&reads] { reads.call(); };
    bed.run(GetParam());
    EXPECT_GT(reads.calls, 0);
    EXPECT_EQ(reads.callsWithPasses, reads.calls);
    EXPECT_EQ(bed.phases.last.bytesVerified, 600 * BlockBytes);
}

// Starting a writeback waits while a slow drive's queue is full: no start goes without event
// passes, while the file is written and while it is flushed.
TEST_P(RunContract, TheWindowHandlesEventsWhileAWritebackStartWaits) {
    Bed bed(3000);
    CallsThatWait starts;
    bed.window.onProcessEvents = [&starts] { starts.eventPass(); };
    bed.device.onStartWriteback = [&starts] { starts.call(); };
    bed.run(GetParam());
    EXPECT_GT(starts.calls, 1);
    EXPECT_EQ(starts.callsWithPasses, starts.calls);
    EXPECT_EQ(bed.closingLines()[3], "1,536,000 bytes tested");
}

// A window that hears nothing while the run waits, as a terminal's, spares the run a thread
// hand-off per call: every call that waits for the drive is made on the run's own thread.
TEST_P(RunContract, AWindowWithoutEventsMeanwhileHasTheRunWaitItself) {
    Bed bed(3000);
    bed.window.eventsMeanwhile = false;
    std::vector<std::thread::id> callers;
    const auto record = [&callers] { callers.push_back(std::this_thread::get_id()); };
    bed.device.onStartWriteback = record;
    bed.device.onDropCache = record;
    bed.device.onReadAfterDrop = record;
    bed.run(GetParam());
    EXPECT_GT(callers.size(), 3U);
    EXPECT_EQ(std::count(callers.begin(), callers.end(), std::this_thread::get_id()),
              static_cast<std::ptrdiff_t>(callers.size()));
    EXPECT_EQ(bed.phases.last.bytesVerified, 3000 * BlockBytes);
}

// The end of the free space is written a block at a time, and each of those small writes can
// wait for the file system: an Abort there is heard before the next block.
TEST_P(RunContract, AnAbortWhileTheLastBlocksAreWrittenOneByOneIsHeard) {
    constexpr std::int64_t Blocks = 600;
    Bed bed(Blocks);
    bed.window.onProcessEvents = [&bed] {
        if (bed.device.used() > (Blocks - 80) * BlockBytes) {
            bed.window.stop = true;
        }
    };
    bed.run(GetParam());
    EXPECT_LT(bed.device.used(), Blocks * BlockBytes);
    EXPECT_EQ(bed.closingLines()[1], "Finished Testing");
}

TEST_P(RunContract, ABlockLimitStartsTheNextFileWhileSpaceIsLeft) {
    Bed bed(2500);
    bed.maxBlocksPerFile = 1024;
    bed.run(GetParam());
    EXPECT_EQ(bed.testingLines(), 3);
    EXPECT_EQ(bed.closingLines()[3], "1,280,000 bytes tested");
    EXPECT_FALSE(bed.window.stop);
}

// Run as root, a file also fills the space the file system keeps for root: the figures count it
// in what the run is to write, so the percent reaches 100 when the drive is full and not before.
TEST_P(RunContract, TheFiguresExpectWhatTheRunCanWrite) {
    Bed bed(1000);
    bed.device.keptForRoot = 100 * BlockBytes;
    bed.run(GetParam());
    EXPECT_EQ(bed.closingLines()[3], "512,000 bytes tested");
    EXPECT_EQ(bed.phases.last.bytesExpected, 1000 * BlockBytes);
    EXPECT_EQ(bed.phases.last.bytesTested, bed.phases.last.bytesExpected);
}

struct Interruption {
    const char* name;
    RunPhase phase;
    bool driveGoes; // else Abort
};

class RunInterrupted : public testing::TestWithParam<std::tuple<RunKind, Interruption>> {};

// The file ends, no further file is started, nothing is read back past that point, the closing
// lines follow, and the window's stop flag tells only of Abort.
TEST_P(RunInterrupted, EndsTheFileStartsNoOtherAndWritesTheClosingLines) {
    const auto [kind, interruption] = GetParam();
    Bed bed(4000);
    bed.maxBlocksPerFile = 3000;
    std::size_t filesThen = 0;
    bed.inPhase(interruption.phase, 2, [&bed, interruption, &filesThen] {
        filesThen = bed.device.files.size();
        if (interruption.driveGoes) {
            bed.device.gone = true;
        } else {
            bed.window.stop = true;
        }
    });
    bed.run(kind);
    EXPECT_EQ(bed.device.files.size(), filesThen);
    EXPECT_EQ(bed.closingLines()[1], "Finished Testing");
    EXPECT_EQ(bed.window.stop, !interruption.driveGoes);
    EXPECT_EQ(bed.phases.last.driveGone, interruption.driveGoes);
    EXPECT_FALSE(bed.window.abortEnabled);
    EXPECT_LT(bed.phases.last.bytesVerified, 3000 * BlockBytes);
    if (interruption.driveGoes) {
        EXPECT_THAT(bed.window.log, Contains(HasSubstr(": 21")));
        // Blocks written but never read back from a gone drive cannot pass for good ones.
        if (interruption.phase != RunPhase::Writing) {
            EXPECT_NE(bed.closingLines()[2], "0 errors");
        }
    } else {
        EXPECT_THAT(bed.window.log, Not(Contains(HasSubstr("IO Error"))));
    }
}

const Interruption interruptions[] = {
    {"AbortWhileWriting", RunPhase::Writing, false},
    {"AbortWhileFlushing", RunPhase::Flushing, false},
    {"AbortWhileVerifying", RunPhase::Verifying, false},
    {"GoneWhileWriting", RunPhase::Writing, true},
    {"GoneWhileFlushing", RunPhase::Flushing, true},
    {"GoneWhileVerifying", RunPhase::Verifying, true},
};

std::string kindName(RunKind kind) {
    return kind == RunKind::Plain ? "Plain" : "Capacity";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunContract, testing::Values(RunKind::Plain, RunKind::Capacity),
                         [](const testing::TestParamInfo<RunKind>& param) {
                             return kindName(param.param);
                         });

INSTANTIATE_TEST_SUITE_P(
    Kinds, RunInterrupted,
    testing::Combine(testing::Values(RunKind::Plain, RunKind::Capacity),
                     testing::ValuesIn(interruptions)),
    [](const testing::TestParamInfo<std::tuple<RunKind, Interruption>>& param) {
        return kindName(std::get<0>(param.param)) + std::get<1>(param.param).name;
    });

} // namespace
