/*
 * Drives a TextSession, the command-line run of one drive, against a FakeDevice and holds it to
 * the window's run. The same setup is given to a TestRunner with a RecordingWindow, and the
 * session's standard output must equal the window's log line for line. textRun builds the session
 * with a fixed time of day and a stepping clock, runs it, and collects its output, exit code, the
 * standard error lines resultLines makes, and the first test file. Further cases cover stop
 * signals polled through pendingSignal, a log that cannot be written, a drive that goes away
 * mid-run, a failing time source, and a user's file changed during the run.
 */
#include "LogFile.h"
#include "cli/TextSession.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Forty blocks of 512 bytes: the 20,480 bytes a healthy run reports.
constexpr std::int64_t Capacity = 40 * 512;
// The first test file's name follows from fixedTime's 3:04:05 PM, so a run's first file lands here
// on drive E.
constexpr const char* FirstFile = "/media/E/3-04-05_PM.XXX";
constexpr const char* Name = "E: (/media/E)";

// A fixed time of day keeps file names and log lines alike in both runs, so they can be compared
// byte for byte.
std::string fixedTime() {
    return "3:04:05 PM";
}

// Flushes before rewinding, so bytes stdio still buffers are in the file when it is read again
// from the start. Reads in 4096-byte chunks until fread gives 0.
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

// Every line gets its own newline, the last one too, as the session prints its log.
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
    // The same capacity as textRun's device, so both runs see the same drive.
    FakeDevice device(Capacity);
    RecordingWindow window;
    TestRunner runner(window, device, fixedTime);
    setup(device, runner.settings());
    if (onEvents) {
        // The hook runs each time the window handles its events, which lets a case stop the window
        // run part-way, as a click would.
        window.onProcessEvents = [&window, &onEvents] { onEvents(window); };
    }
    // A fault may end the window run with an IoException; the log gathered up to then is still
    // what the session must print.
    try {
        runner.TestButtonClick();
    } catch (const IoException&) {
    }
    return window.log;
}

// Everything a textRun leaves to check. device and test are held by unique_ptr, so the session's
// pointer to the device stays valid after the TextRun is returned.
struct TextRun {
    std::string out;
    std::vector<std::string> errors; // standard error's lines
    int exitCode = -1;
    // Shares the device's file, so its bytes stay readable after the run.
    std::shared_ptr<FakeDevice::File> firstFile;
    std::unique_ptr<FakeDevice> device;
    std::unique_ptr<TextSession> test;
};

// A clock that moves a millisecond at every look, so that runs take the same time every time.
RunClock steppingClock() {
    // Held through a shared_ptr, so every copy of the clock advances one shared time point. From
    // the epoch, the first look gives 1 ms and the second 2 ms.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now] { return *now += std::chrono::milliseconds(1); };
}

TextRun textRun(
    const DeviceSetup& setup, std::function<int()> pendingSignal = [] { return 0; },
    std::FILE* log = nullptr) {
    TextRun run;
    // On the heap so that its address, given to the session as files, survives the move of run out
    // of this function.
    run.device = std::make_unique<FakeDevice>(Capacity);
    // A temporary file catches the log. When a log file is passed in, the session writes there
    // instead and out stays empty.
    LogFile out(std::tmpfile());
    TextSessionSetup driveSetup;
    driveSetup.letter = 'E';
    driveSetup.name = Name;
    driveSetup.files = run.device.get();
    // The letter, where the log goes, and the poll that reports a pending stop signal; 0 from the
    // default means none.
    driveSetup.textWindow = {.drive = 'E',
                             .log = log != nullptr ? log : out.get(),
                             .pendingSignal = std::move(pendingSignal)};
    driveSetup.timeText = fixedTime;
    driveSetup.clock = steppingClock();
    // The case changes the device and settings after the fields are filled and before the session
    // is built from them.
    setup(*run.device, driveSetup.request.settings);
    run.test = std::make_unique<TextSession>(std::move(driveSetup));
    run.test->run();
    // The session has ended once run returns, so its verdict and result are final here.
    run.exitCode = run.test->verdict().exitCode;
    run.out = contents(out.get());
    // The lines the program writes to standard error: an optional message, then the verdict.
    // errnoOfResultCode is passed so resultLines can word the device's result codes.
    run.errors = resultLines(run.test->result(), run.test->verdict(), Name, errnoOfResultCode);
    // Absent when no test file was ever created, for example when creation is denied.
    if (run.device->files.contains(FirstFile)) {
        run.firstFile = run.device->files.at(FirstFile);
    }
    return run;
}

// One scripted run. exitCode and the verdict's opening words are expected of the session; message
// is the extra line before the verdict.
struct RunCase {
    const char* name;
    DeviceSetup setup;
    int exitCode;
    std::string message; // the line before the verdict; empty for none
    std::string verdictStart;
    // Names the case in gtest's output instead of printing the struct's bytes.
    friend void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }
};

class SameRunAsTheWindow : public testing::TestWithParam<RunCase> {};

TEST_P(SameRunAsTheWindow, PrintsExactlyTheWindowsLogAndEndsWithItsVerdict) {
    // The window's log for the same setup is the expected standard output.
    const std::vector<std::string> expected = windowLog(GetParam().setup);
    const TextRun run = textRun(GetParam().setup);
    EXPECT_EQ(run.out, asText(expected));
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    // The verdict line is always last; a message, when the case has one, is the only other line
    // and comes before it.
    ASSERT_FALSE(run.errors.empty());
    if (GetParam().message.empty()) {
        EXPECT_EQ(run.errors.size(), 1U);
    } else {
        ASSERT_EQ(run.errors.size(), 2U);
        EXPECT_EQ(run.errors.front(), GetParam().message);
    }
    EXPECT_THAT(run.errors.back(), StartsWith(GetParam().verdictStart));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameRunAsTheWindow,
    testing::Values(
        RunCase{"Healthy", [](FakeDevice&, RunSettings&) {}, ExitCode::NoErrors, "",
                "PASS E: (/media/E): 20,480 bytes tested and verified from the medium, 0 errors"},
        RunCase{"SeveralFiles",
                [](FakeDevice& device, RunSettings& settings) {
                    // Eleven blocks with at most four per file give files of 4, 4 and 3 blocks:
                    // 5,632 bytes in all.
                    settings.maxBlocksPerFile = 4;
                    device.capacity = 11 * 512;
                },
                ExitCode::NoErrors, "",
                "PASS E: (/media/E): 5,632 bytes tested and verified from the medium"},
        RunCase{"NothingFree", [](FakeDevice& device, RunSettings&) { device.freeOverride = 1024; },
                ExitCode::CouldNotTest, "",
                "NOT TESTED E: (/media/E): nothing could be tested: 1,024 bytes free; empty the "
                "drive first; 0 bytes tested"},
        RunCase{
            "WriteFails",
            [](FakeDevice& device, RunSettings&) {
                // A failed write gives FAIL, yet the verdict still counts all 20,480 bytes as
                // tested and verified.
                device.faults.push_back({FakeDevice::Op::Write, 3, ResultCode::DeviceIoError, 0});
            },
            ExitCode::ErrorsFound, "", "FAIL E: (/media/E): 20,480 bytes tested and verified"},
        RunCase{"IoErrorWithoutAMismatch",
                [](FakeDevice& device, RunSettings&) {
                    // Every block compares well; only an I/O error line tells of the fault.
                    device.dropCacheCode = ResultCode::DeviceIoError;
                },
                ExitCode::ErrorsFound, "", "FAIL "},
        RunCase{"ShortRead",
                [](FakeDevice& device, RunSettings&) {
                    // A short read is an error found: exit ErrorsFound, though the device reports
                    // no I/O error code.
                    device.faults.push_back({FakeDevice::Op::Read, 1, ResultCode::ShortRead, 0});
                },
                ExitCode::ErrorsFound, "", "FAIL "},
        RunCase{"MediumLosesAWrite",
                [](FakeDevice& device, RunSettings&) { device.mediumLosesWrites.insert(5); },
                ExitCode::ErrorsFound, "", "FAIL "},
        RunCase{"MediumCannotGiveABlockBack",
                [](FakeDevice& device, RunSettings&) { device.mediumReadFails.insert(6); },
                ExitCode::ErrorsFound, "", "FAIL "},
        RunCase{
            "CreateDenied",
            [](FakeDevice& device, RunSettings&) { device.createCode = ResultCode::AccessDenied; },
            ExitCode::CouldNotTest,
            "orvalin-cli: E: (/media/E): File access denied. (Permission denied: the drive "
            "belongs to another user)",
            "NOT TESTED E: (/media/E): a test file could not be created or closed; 0 bytes"},
        RunCase{
            "CloseFails",
            [](FakeDevice& device, RunSettings&) { device.closeCode = ResultCode::DeviceIoError; },
            ExitCode::CouldNotTest,
            "orvalin-cli: E: (/media/E): I/O error 1117. (Input/output error: the drive is "
            "failing or its connection is loose)",
            "NOT TESTED "},
        RunCase{"CloseFailsAfterErrors",
                [](FakeDevice& device, RunSettings&) {
                    // Errors are found first, then the close fails. The close decides:
                    // CouldNotTest rather than ErrorsFound, with the close's error as the message.
                    device.faults.push_back({FakeDevice::Op::Read, 2, ResultCode::ShortRead, 0});
                    device.closeCode = ResultCode::NotReady;
                },
                ExitCode::CouldNotTest,
                "orvalin-cli: E: (/media/E): I/O error 21. (No such device: the drive was pulled "
                "out or its driver stopped)",
                "NOT TESTED "},
        RunCase{"DriveCannotBeReached",
                [](FakeDevice& device, RunSettings&) { device.freeOverride = -1; },
                ExitCode::CouldNotTest, "",
                "NOT TESTED E: (/media/E): the drive's free space could not be read"}),
    [](const testing::TestParamInfo<RunCase>& param) { return param.param.name; });

// A stop signal and the exit code the session must end with: 130 for SIGINT and 143 for SIGTERM,
// each 128 plus the signal's number.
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
    // The window is stopped from its fourth event pass on. The session is given the signal from
    // its fourth poll on, so both stop at the same point.
    const std::vector<std::string> expected =
        windowLog(GetParam().setup, [](RecordingWindow& window) {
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
    ASSERT_EQ(run.errors.size(), 1U);
    EXPECT_THAT(run.errors[0], StartsWith("STOPPED E: (/media/E): by "));
    // 1,536 bytes are the three 512-byte blocks finished before the stop; none of them counts as
    // verified.
    EXPECT_THAT(run.errors[0], HasSubstr("; 1,536 bytes tested, 0 verified from the medium"));
    EXPECT_THAT(run.errors[0], HasSubstr("; the last 1,536 bytes written, after the last verified "
                                         "file, were not read back"));
    // Three whole blocks, then the zeros of the block whose cycle the signal cut short.
    ASSERT_TRUE(run.firstFile);
    std::vector<std::uint8_t> onDisk(4 * 512, 0x00);
    std::fill_n(onDisk.begin(), 3 * 512, 0xFF);
    EXPECT_EQ(run.firstFile->cache, onDisk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignal,
    testing::Values(
        SignalCase{"Interrupt", SIGINT, [](FakeDevice&, RunSettings&) {}, 130},
        SignalCase{"TerminateAfterErrors", SIGTERM,
                   [](FakeDevice& device, RunSettings&) {
                       // The short read comes before the signal, yet the exit code is still the
                       // signal's 143, not ErrorsFound.
                       device.faults.push_back({FakeDevice::Op::Read, 1, ResultCode::ShortRead, 1});
                   },
                   143}),
    [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

TEST(TextWindowLog, ALogThatCannotBeWrittenFailsAndStopsTheRun) {
    // /dev/full opens for writing but fails every write for lack of space, so no log line can be
    // written.
    LogFile full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full) << "no /dev/full";
    // No signal; full replaces the temporary file as the log.
    const TextRun run = textRun([](FakeDevice&, RunSettings&) {}, [] { return 0; }, full.get());
    EXPECT_EQ(run.exitCode, ExitCode::CouldNotTest);
    EXPECT_THAT(run.errors, ElementsAre("orvalin-cli: E: (/media/E): the log could not be "
                                        "written in full",
                                        StartsWith("NOT TESTED E: (/media/E): the log could not "
                                                   "be written in full; ")));
    // The Testing line is lost at once, and the run stops at its next block: the first block's
    // first write, the one a stop cannot take back, is all it leaves.
    ASSERT_TRUE(run.firstFile);
    // One 512-byte block on the device: the run stopped before writing its second.
    EXPECT_EQ(run.firstFile->cache.size(), 512U);
}

TEST(DriveGone, ADriveThatStopsAnsweringDuringTheRunEndsItWithExitTwo) {
    // Caught by the setup lambda, which runs before the session, so the poll lambda can reach the
    // device later.
    FakeDevice* device = nullptr;
    int passes = 0;
    const TextRun run = textRun([&device](FakeDevice& fake, RunSettings&) { device = &fake; },
                                [&device, &passes] {
                                    if (++passes == 4) {
                                        device->freeOverride =
                                            -1; // its mount path no longer leads to it
                                    }
                                    return 0;
                                });
    // A drive that is gone outranks a clean run: NOT TESTED, with exit CouldNotTest.
    EXPECT_EQ(run.exitCode, ExitCode::CouldNotTest);
    ASSERT_EQ(run.errors.size(), 2U);
    EXPECT_EQ(run.errors[0], "orvalin-cli: drive E: (/media/E) went away");
    EXPECT_THAT(run.errors[1], StartsWith("NOT TESTED E: (/media/E): the drive went away; "));
    // Standard output still ends with the full summary, all 20,480 bytes and 0 errors; only the
    // verdict tells of the loss.
    EXPECT_THAT(run.out, testing::EndsWith("Finished Testing\n0 errors\n20,480 bytes tested\n"));
}

// A session on drive E of the device, its log going to log.
TextSessionSetup sessionOn(FakeDevice& device, std::FILE* log) {
    // No pendingSignal or clock is set here, so the session keeps its own defaults for both.
    TextSessionSetup setup;
    setup.letter = 'E';
    setup.name = Name;
    setup.files = &device;
    setup.textWindow = {.drive = 'E', .log = log};
    setup.timeText = fixedTime;
    return setup;
}

TEST(DriveFailure, AnyOtherFailureEndsOnlyItsOwnRunAndIsNamed) {
    FakeDevice device(Capacity);
    LogFile out(std::tmpfile());
    TextSessionSetup setup = sessionOn(device, out.get());
    // The time of day throws. The session catches it, ends, and reports the exception's text.
    setup.timeText = []() -> std::string { throw std::runtime_error("no time of day"); };
    TextSession test(std::move(setup));
    test.run();
    EXPECT_TRUE(test.ended());
    EXPECT_EQ(test.verdict().exitCode, ExitCode::CouldNotTest);
    // The exception text, with a full stop added, becomes the message, and the verdict files the
    // failure under creating a test file.
    EXPECT_THAT(resultLines(test.result(), test.verdict(), Name, errnoOfResultCode),
                ElementsAre("orvalin-cli: E: (/media/E): no time of day.",
                            StartsWith("NOT TESTED E: (/media/E): a test file could not be "
                                       "created or closed; ")));
}

// One kind of change to a user's file, with the exit code and the opening of the verdict's reason
// it must give.
struct ChangeCase {
    const char* name;
    bool timeKept; // the drive changes the file under the file system: its time stays
    int exitCode;
    std::string basis; // how the verdict's reason starts
};

class UsersFiles : public testing::TestWithParam<ChangeCase> {};

// A file of the user's changes while the run writes only free space: where its time of writing
// stayed, the drive did it, and the run fails naming the file; a program that wrote it is no
// fault of the drive's.
TEST_P(UsersFiles, AFileTheDriveChangedIsNamedAndFailsTheRun) {
    namespace fs = std::filesystem;
    // A random suffix keeps parallel runs of the test out of each other's folders.
    const fs::path folder = fs::temp_directory_path() /
                            ("orvalin-users-files-" + std::to_string(std::random_device()()));
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path photo = folder / "photo.jpg";
    // 10,000 bytes here and 5 in notes.txt: the two files the session is told of through
    // otherFiles.
    std::ofstream(photo) << std::string(10000, 'p');
    std::ofstream(folder / "notes.txt") << "notes";
    // A time of writing in whole seconds, which every file system keeps as it is given.
    const fs::file_time_type written =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(photo));
    fs::last_write_time(photo, written);
    FakeDevice device(Capacity);
    LogFile out(std::tmpfile());
    TextSessionSetup setup = sessionOn(device, out.get());
    // The count of files besides test files, given to the session before it runs.
    setup.otherFiles = 2;
    setup.rootPath = folder.string();
    std::vector<std::string> messages;
    setup.message = [&messages](std::string_view text) { messages.emplace_back(text); };
    // Called on progress reports. At the first report with bytes tested, it overwrites the photo's
    // first byte in place, since in|out does not truncate. It then puts the old time back or moves
    // it on one second. changed makes this happen only once.
    setup.progressed = [&photo, written, changed = false](const RunFigures& figures) mutable {
        if (changed || figures.bytesTested == 0) {
            return;
        }
        changed = true;
        std::fstream(photo, std::ios::in | std::ios::out) << 'X';
        if (GetParam().timeKept) {
            fs::last_write_time(photo, written);
        } else {
            fs::last_write_time(photo, written + std::chrono::seconds(1));
        }
    };
    TextSession test(std::move(setup));

    test.run();

    // Time kept: ErrorsFound and one message naming the photo. Time moved: NoErrors and no such
    // message.
    EXPECT_EQ(test.verdict().exitCode, GetParam().exitCode);
    EXPECT_THAT(test.verdict().basis, StartsWith(GetParam().basis));
    const std::string named = photo.string() + " changed during the test: the drive overwrote it";
    // Counts exact matches, so the named line must appear exactly once when the drive is blamed,
    // and not at all otherwise.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), named), GetParam().timeKept ? 1 : 0);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsersFiles,
    testing::Values(ChangeCase{"ByTheDrive", true, ExitCode::ErrorsFound,
                               "1 of your 2 files changed during the test: the drive overwrote "
                               "it; 20,480 bytes tested"},
                    ChangeCase{"ByAProgram", false, ExitCode::NoErrors, "20,480 bytes tested"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
