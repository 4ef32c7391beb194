/*
 * Checks that the command line's TextWindow prints exactly the log the recording window holds
 * after the same run, and that it exits with the matching code. windowLog drives a TestRunner with
 * a RecordingWindow, and textRun drives one with a TextWindow through runTest. Both use a fresh
 * 40-block FakeDevice, set up by the same DeviceSetup callback, and a fixed clock text. The tables
 * compare logs, exit codes and standard error, then send stop signals partway through and point
 * the log at a device that takes no writes.
 */
#include "TextWindow.h"
#include "ExitCode.h"
#include "FakeDevice.h"
#include "IoException.h"
#include "RecordingWindow.h"
#include "ResultCodes.h"
#include "TestCommand.h"
#include "TestRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

// 40 blocks of 512 bytes.
constexpr std::int64_t Capacity = 40 * 512;
// The first test file's path, in which the fixed clock text 3:04:05 PM appears as 3-04-05_PM.
constexpr const char* FirstFile = "/media/E/3-04-05_PM.XXX";

std::string fixedTime() {
    return "3:04:05 PM";
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Flushes and rewinds first, so everything written so far is read from the start as raw bytes,
// line ends included.
std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

// Puts a newline after each recorded line, the form the text log takes, so that it compares
// directly with contents.
std::string asText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

using DeviceSetup = std::function<void(FakeDevice&, RunSettings&)>;

// The log the window holds after the same run.
std::vector<std::string> windowLog(const DeviceSetup& setup,
                                   const std::function<void(RecordingWindow&)>& onEvents = {}) {
    // An IoException out of the click is caught, so the lines recorded up to it are still
    // returned.
    FakeDevice device(Capacity);
    RecordingWindow window;
    TestRunner runner(window, device, fixedTime);
    setup(device, runner.settings());
    // onEvents runs on each events pass the runner makes through the window, which lets a case set
    // stop partway through the run, as a click would.
    if (onEvents) {
        window.onProcessEvents = [&window, &onEvents] { onEvents(window); };
    }
    try {
        runner.TestButtonClick();
    } catch (const IoException&) {
    }
    return window.log;
}

struct TextRun {
    std::string out;
    std::string errors;
    int exitCode = -1;
    std::shared_ptr<FakeDevice::File> firstFile;
};

TextRun textRun(
    const DeviceSetup& setup, std::function<int()> pendingSignal = [] { return 0; },
    std::FILE* log = nullptr) {
    // Output and standard error go to temporary files; a given log takes the place of the output
    // file, and free space is asked of the same device, so the setup's changes show in the run.
    FakeDevice device(Capacity);
    File out(std::tmpfile());
    File errors(std::tmpfile());
    TextWindow window({.drive = 'E',
                       .log = log != nullptr ? log : out.get(),
                       .pendingSignal = std::move(pendingSignal),
                       .freeSpace = [&device] { return device.DiskFree(5); }});
    TestRunner runner(window, device, fixedTime);
    setup(device, runner.settings());
    TextRun run;
    run.exitCode = runTest(runner, window, device, errors.get());
    run.out = contents(out.get());
    run.errors = contents(errors.get());
    // The first file is shared out of the device, so its cache can still be inspected after
    // device, a local, is gone.
    if (device.files.contains(FirstFile)) {
        run.firstFile = device.files.at(FirstFile);
    }
    return run;
}

struct RunCase {
    const char* name;
    DeviceSetup setup;
    int exitCode;
    std::string errors;
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class SameRunAsTheWindow : public testing::TestWithParam<RunCase> {};

TEST_P(SameRunAsTheWindow, PrintsExactlyTheWindowsLogAndExitsWithItsVerdict) {
    // The same setup runs twice, each time on a new device, so neither run sees what the other
    // wrote.
    const std::vector<std::string> expected = windowLog(GetParam().setup);
    const TextRun run = textRun(GetParam().setup);
    EXPECT_EQ(run.out, asText(expected));
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.errors, GetParam().errors);
}

// Faults in blocks give ErrorsFound and leave standard error empty; a test file that cannot be
// created or closed, or a drive that cannot be reached, gives CouldNotTest and a message on
// standard error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameRunAsTheWindow,
    testing::Values(
        RunCase{"Healthy", [](FakeDevice&, RunSettings&) {}, ExitCode::NoErrors, ""},
        RunCase{"SeveralFiles",
                [](FakeDevice& device, RunSettings& settings) {
                    // 4 blocks per file on 11 blocks of capacity makes files of 4, 4 and 3 blocks.
                    settings.maxBlocksPerFile = 4;
                    device.capacity = 11 * 512;
                },
                ExitCode::NoErrors, ""},
        RunCase{"NothingFree", [](FakeDevice& device, RunSettings&) { device.freeOverride = 1024; },
                ExitCode::NoErrors, ""},
        RunCase{
            "WriteFails",
            [](FakeDevice& device, RunSettings&) {
                device.faults.push_back({FakeDevice::Op::Write, 3, ResultCode::DeviceIoError, 0});
            },
            ExitCode::ErrorsFound, ""},
        RunCase{"IoErrorWithoutAMismatch",
                [](FakeDevice& device, RunSettings&) {
                    // Every block compares well; only an I/O error line tells of the fault.
                    device.dropCacheCode = ResultCode::DeviceIoError;
                },
                ExitCode::ErrorsFound, ""},
        RunCase{"ShortRead",
                [](FakeDevice& device, RunSettings&) {
                    device.faults.push_back({FakeDevice::Op::Read, 1, ResultCode::ShortRead, 0});
                },
                ExitCode::ErrorsFound, ""},
        RunCase{"MediumLosesAWrite",
                [](FakeDevice& device, RunSettings&) { device.mediumLosesWrites.insert(5); },
                ExitCode::ErrorsFound, ""},
        RunCase{"MediumCannotGiveABlockBack",
                [](FakeDevice& device, RunSettings&) { device.mediumReadFails.insert(6); },
                ExitCode::ErrorsFound, ""},
        RunCase{
            "CreateDenied",
            [](FakeDevice& device, RunSettings&) { device.createCode = ResultCode::AccessDenied; },
            ExitCode::CouldNotTest, "orvalin-cli: File access denied.\n"},
        RunCase{
            "CloseFails",
            [](FakeDevice& device, RunSettings&) { device.closeCode = ResultCode::DeviceIoError; },
            ExitCode::CouldNotTest, "orvalin-cli: I/O error 1117.\n"},
        RunCase{"CloseFailsAfterErrors",
                [](FakeDevice& device, RunSettings&) {
                    // Errors were already found, yet the failed close still turns the exit code
                    // into CouldNotTest, with the close's own code in the message.
                    device.faults.push_back({FakeDevice::Op::Read, 2, ResultCode::ShortRead, 0});
                    device.closeCode = ResultCode::NotReady;
                },
                ExitCode::CouldNotTest, "orvalin-cli: I/O error 21.\n"},
        RunCase{"DriveCannotBeReached",
                [](FakeDevice& device, RunSettings&) { device.freeOverride = -1; },
                ExitCode::CouldNotTest,
                "orvalin-cli: drive E: cannot be reached; its free space was not tested\n"}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

struct SignalCase {
    const char* name;
    int signal;
    DeviceSetup setup;
    int exitCode;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class StopSignal : public testing::TestWithParam<SignalCase> {};

// The signal arrives while the run handles its fourth block's events, as a click would.
TEST_P(StopSignal, ActsAsAbortAndWinsTheExitCode) {
    const std::vector<std::string> expected =
        windowLog(GetParam().setup, [](RecordingWindow& window) {
            // eventPasses reaches 4 on the fourth block's events, and from then on stop stays set.
            if (window.eventPasses >= 4) {
                window.stop = true;
            }
        });
    int passes = 0;
    const int signal = GetParam().signal;
    const TextRun run =
        textRun(GetParam().setup, [&passes, signal] { return ++passes >= 4 ? signal : 0; });
    EXPECT_EQ(run.out, asText(expected));
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_EQ(run.errors, "");
    // Three whole blocks, then the zeros of the block whose cycle the signal cut short.
    ASSERT_TRUE(run.firstFile);
    // 2,048 bytes in all: the first 1,536 are 0xFF and the last 512 stay zero.
    std::vector<std::uint8_t> onDisk(4 * 512, 0x00);
    std::fill_n(onDisk.begin(), 3 * 512, 0xFF);
    EXPECT_EQ(run.firstFile->cache, onDisk);
}

// 130 and 143 are 128 plus the numbers of SIGINT and SIGTERM; the SIGTERM case also has a read
// fault, so its expected code shows that the signal outranks ErrorsFound.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignal,
    testing::Values(
        SignalCase{"Interrupt", SIGINT, [](FakeDevice&, RunSettings&) {}, 130},
        SignalCase{"TerminateAfterErrors", SIGTERM,
                   [](FakeDevice& device, RunSettings&) {
                       device.faults.push_back({FakeDevice::Op::Read, 1, ResultCode::ShortRead, 1});
                   },
                   143}),
    [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

TEST(TextWindowLog, ALogThatCannotBeWrittenFailsAndStopsTheRun) {
    // Every write to /dev/full fails for want of space, so no log line can be written; where the
    // device does not exist, the test fails at the assert.
    File full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full) << "no /dev/full";
    const TextRun run = textRun([](FakeDevice&, RunSettings&) {}, [] { return 0; }, full.get());
    EXPECT_EQ(run.exitCode, ExitCode::CouldNotTest);
    EXPECT_EQ(run.errors, "orvalin-cli: the log could not be written in full\n");
    // The Testing line is lost at once, and the run stops at its next block: the first block's
    // first write, the one a stop cannot take back, is all it leaves.
    ASSERT_TRUE(run.firstFile);
    // 512 bytes: only one block's first write reached the file.
    EXPECT_EQ(run.firstFile->cache.size(), 512U);
}

} // namespace
