/*
 * Runs TestRunner's write-and-read test against FakeDevice and RecordingWindow. Each test sets
 * capacity, injected faults or window hooks, clicks Test and checks the log lines, the bytes each
 * file keeps and the window's flags. The file name comes from the time text the runner is given,
 * with ':' turned into '-' and ' ' into '_', under /media/E/. A run logs "Testing" for each file,
 * error lines for a block as they occur, a bytes line when the file ends, and closing lines after
 * the last file.
 */
#include "FakeDevice.h"
#include "RecordingWindow.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "engine/tests/TestRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// The first file a run makes when its clock says "3:04:05 PM".
constexpr const char* FirstFile = "/media/E/3-04-05_PM.XXX";

// Every run that finishes ends with these four lines: a blank, the heading, the error count and
// the total bytes tested.
std::vector<std::string> closingLines(const std::string& errors, const std::string& bytes) {
    return {" ", "Finished Testing", errors + " errors", bytes + " bytes tested"};
}

std::vector<std::string> concat(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// True when blocks [from, to) of 512 bytes all equal value. The caller keeps to * 512 within
// bytes.
bool holdsBlocksOf(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
                   std::uint8_t value) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from * 512),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to * 512),
                       [value](std::uint8_t b) { return b == value; });
}

class PlainRunTest : public testing::Test {
protected:
    // The mem-initializer here takes precedence over the 5 * 512 default on device. gtest builds
    // fixtures with no arguments, so a test starts with 5 blocks, and a plain run logs 2,560
    // bytes.
    explicit PlainRunTest(std::int64_t capacityBlocks = 5) : device(capacityBlocks * 512) {
        runner.settings().verifyFromMedium = false;
    }
    // Capacity may change after construction, as long as it is set before the click.
    void setCapacityBlocks(std::int64_t blocks) { device.capacity = blocks * 512; }

    FakeDevice device{5 * 512};
    RecordingWindow window;
    // A fixed time text, so every run made by this runner names its first file FirstFile.
    TestRunner runner{window, device, [] { return std::string("3:04:05 PM"); }};
};

TEST_F(PlainRunTest, FullVolumeEndsTheRunQuietlyWithEveryCompleteBlockCounted) {
    // 3000 blocks of 512 bytes make the 1,536,000 bytes expected, so every block fits and counts.
    setCapacityBlocks(3000);
    runner.TestButtonClick();

    EXPECT_THAT(window.log, ElementsAreArray(concat(
                                {"Testing \"/media/E/3-04-05_PM.XXX\"", "1,536,000 bytes tested"},
                                closingLines("0", "1,536,000"))));
    const auto& bytes = device.file(FirstFile).cache;
    EXPECT_EQ(bytes.size(), 3000U * 512U);
    // Each block ends holding 0xFF, the pattern left after both of its passes.
    EXPECT_TRUE(holdsBlocksOf(bytes, 0, 3000, 0xFF));
    EXPECT_FALSE(window.abortEnabled);
    // The stop flag is Abort's and Quit's alone: a full volume ends the file for a reason of
    // its own.
    EXPECT_FALSE(window.stop);
    // When the close fails, refreshes stay at 0, so this single refresh comes after the file is
    // closed.
    EXPECT_EQ(window.refreshes, 1);
}

TEST_F(PlainRunTest, FullInTheMiddleOfABlockDoesNotCountIt) {
    // Room for 4 blocks and a half: the fifth block's first write finds the volume full.
    device.capacity = 4 * 512 + 256;
    runner.TestButtonClick();
    // 4 × 512 + 256 bytes fit, so only the four whole blocks count: 4 × 512 = 2,048. The file
    // keeps no trace of the half block.
    EXPECT_EQ(window.log[1], "2,048 bytes tested");
    EXPECT_EQ(device.file(FirstFile).cache.size(), 4U * 512U);
}

// One injected fault, with the log lines it must add between the Testing line and the bytes line.
struct IoFaultCase {
    const char* name;
    FakeDevice::Fault fault;
    std::vector<std::string> errorLines;
    // gtest uses this in failure output, so a case shows by its name.
    friend void PrintTo(const IoFaultCase& c, std::ostream* os) { *os << c.name; }
};

class IoFaults : public PlainRunTest, public testing::WithParamInterface<IoFaultCase> {};

TEST_P(IoFaults, ReportOnlyTheFailingBlockAndGoOn) {
    device.faults.push_back(GetParam().fault);
    runner.TestButtonClick();

    std::vector<std::string> expected{std::string("Testing \"") + FirstFile + "\""};
    expected = concat(expected, GetParam().errorLines);
    // The failed block still counts toward the bytes tested: all 5 blocks give 2,560.
    expected.push_back("2,560 bytes tested");
    // Only the "Error in block" lines are counted, so FirstWriteFails, with two IO lines, still
    // counts one error.
    const std::string errors = std::to_string(
        std::count_if(GetParam().errorLines.begin(), GetParam().errorLines.end(),
                      [](const std::string& line) { return line.starts_with("Error in block"); }));
    EXPECT_THAT(window.log, ElementsAreArray(concat(expected, closingLines(errors, "2,560"))));
    // Every error line scrolls the window once.
    EXPECT_EQ(window.scrolls, static_cast<int>(GetParam().errorLines.size()));
    // A failure touches its own block only: every other block holds its second pattern.
    const auto failed = static_cast<std::size_t>(GetParam().fault.block);
    EXPECT_TRUE(holdsBlocksOf(device.file(FirstFile).cache, 0, failed, 0xFF));
    EXPECT_TRUE(holdsBlocksOf(device.file(FirstFile).cache, failed + 1, 5, 0xFF));
}

// Codes are logged as numbers: DeviceIoError as 1117, ShortRead as 100, AccessDenied as 5. The
// last fault field is 0 for the cases named First and 1 for those named Second. A failed first
// write is also followed by a 100 line for the same block.
INSTANTIATE_TEST_SUITE_P(
    Cases, IoFaults,
    testing::Values(IoFaultCase{"FirstReadFails",
                                {FakeDevice::Op::Read, 2, ResultCode::DeviceIoError, 0},
                                {"IO Error at Block 2: 1117", "Error in block 2"}},
                    IoFaultCase{"SecondReadFails",
                                {FakeDevice::Op::Read, 2, ResultCode::DeviceIoError, 1},
                                {"IO Error at Block 2: 1117", "Error in block 2"}},
                    IoFaultCase{"ShortRead",
                                {FakeDevice::Op::Read, 1, ResultCode::ShortRead, 0},
                                {"IO Error at Block 1: 100", "Error in block 1"}},
                    IoFaultCase{"SecondWriteFails",
                                {FakeDevice::Op::Write, 3, ResultCode::DeviceIoError, 1},
                                {"IO Error at Block 3: 1117", "Error in block 3"}},
                    IoFaultCase{"FirstWriteFails",
                                {FakeDevice::Op::Write, 4, ResultCode::AccessDenied, 0},
                                {"IO Error at Block 4: 5", "IO Error at Block 4: 100",
                                 "Error in block 4"}}),
    [](const testing::TestParamInfo<IoFaultCase>& param) { return param.param.name; });

TEST_F(PlainRunTest, CreateFailureThrowsItsCodeAndLeavesNothingBehind) {
    device.createCode = ResultCode::AccessDenied;
    // The log is seeded so the check below shows the run cleared it before the create failed.
    window.log = {"instructions"};
    try {
        runner.TestButtonClick();
        FAIL() << "no exception";
    } catch (const IoException& error) {
        EXPECT_EQ(error.code(), ResultCode::AccessDenied);
        EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_TRUE(window.log.empty());
    EXPECT_FALSE(window.abortEnabled);
    // The failed create leaves no file on the device.
    EXPECT_TRUE(device.files.empty());
    // running() is false again after the throw, so the runner is not left inside a run.
    EXPECT_FALSE(runner.running());
}

TEST_F(PlainRunTest, CloseFailureThrowsAfterTheBytesTestedLine) {
    device.closeCode = ResultCode::DeviceIoError;
    EXPECT_THROW(runner.TestButtonClick(), IoException);
    // The bytes line is logged before the close fails, and the closing lines never come.
    EXPECT_THAT(window.log,
                ElementsAre(std::string("Testing \"") + FirstFile + "\"", "2,560 bytes tested"));
    EXPECT_EQ(window.refreshes, 0);
    EXPECT_FALSE(window.abortEnabled);
}

TEST_F(PlainRunTest, AbortDuringABlockStillWritesItsZerosButDoesNotCountIt) {
    setCapacityBlocks(100);
    window.onProcessEvents = [this] {
        // Abort stays enabled on every event pass the run makes.
        EXPECT_TRUE(window.abortEnabled);
        // A stop on the fourth pass ends the run during the fourth block. Its zero pattern is
        // already in the file, but only the three finished blocks count: 3 × 512 = 1,536.
        if (window.eventPasses == 4) {
            window.stop = true;
        }
    };
    runner.TestButtonClick();
    EXPECT_THAT(window.log, ElementsAreArray(concat({std::string("Testing \"") + FirstFile + "\"",
                                                     "1,536 bytes tested"},
                                                    closingLines("0", "1,536"))));
    const auto& bytes = device.file(FirstFile).cache;
    ASSERT_EQ(bytes.size(), 4U * 512U);
    EXPECT_TRUE(holdsBlocksOf(bytes, 0, 3, 0xFF));
    EXPECT_TRUE(holdsBlocksOf(bytes, 3, 4, 0x00));
    // The stop ends the whole run, not just the file, so no second file is made.
    EXPECT_EQ(device.files.size(), 1U);
}

TEST_F(PlainRunTest, BlockLimitStartsANewFileWhileSpaceIsLeft) {
    // With 4 blocks per file on 11 blocks, the files get 4, 4 and 3 blocks. That is 2,048, 2,048
    // and 1,536 bytes, totalling 5,632.
    runner.settings().maxBlocksPerFile = 4;
    setCapacityBlocks(11);
    int clock = 0;
    // Each call advances the clock, so each new file gets the next name: 3:04:01, 3:04:02,
    // 3:04:03.
    TestRunner named{window, device, [&clock] {
                         ++clock;
                         return "3:04:0" + std::to_string(clock) + " PM";
                     }};
    // The block limit and the other settings are copied from the fixture's runner into this one.
    named.settings() = runner.settings();
    named.TestButtonClick();
    EXPECT_THAT(window.log, ElementsAreArray(concat(
                                {"Testing \"/media/E/3-04-01_PM.XXX\"", "2,048 bytes tested",
                                 "Testing \"/media/E/3-04-02_PM.XXX\"", "2,048 bytes tested",
                                 "Testing \"/media/E/3-04-03_PM.XXX\"", "1,536 bytes tested"},
                                closingLines("0", "5,632"))));
}

TEST_F(PlainRunTest, SeparatorInTheLocaleTimeTextIsAnInvalidName) {
    // A '/' or '\' in the time text makes the name invalid: the click throws and no file is
    // created.
    for (const char* timeText : {"3:04:05 p/m", "3:04:05 p\\m"}) {
        TestRunner named{window, device, [timeText] { return std::string(timeText); }};
        try {
            named.TestButtonClick();
            FAIL() << "no exception for " << timeText;
        } catch (const IoException& error) {
            EXPECT_STREQ(error.what(), "Invalid filename");
        }
        EXPECT_TRUE(device.files.empty());
        EXPECT_FALSE(window.abortEnabled);
    }
}

TEST_F(PlainRunTest, NameTakenByAnEarlierFileGetsANumberInsteadOfReplacingIt) {
    // A file already holds FirstFile's name with 512 bytes of 0x42. The run picks "_2" before the
    // extension and leaves that content untouched.
    device.files[FirstFile] = std::make_shared<FakeDevice::File>();
    device.files[FirstFile]->cache.assign(512, 0x42);
    setCapacityBlocks(4);
    runner.TestButtonClick();
    EXPECT_EQ(window.log[0], "Testing \"/media/E/3-04-05_PM_2.XXX\"");
    EXPECT_EQ(device.file(FirstFile).cache, std::vector<std::uint8_t>(512, 0x42));
}

class LowFreeSpace : public PlainRunTest, public testing::WithParamInterface<std::int64_t> {};

TEST_P(LowFreeSpace, WritesOnlyTheClosingLines) {
    device.freeOverride = GetParam();
    runner.TestButtonClick();
    EXPECT_THAT(window.log, ElementsAreArray(closingLines("0", "0")));
    EXPECT_TRUE(device.files.empty());
    EXPECT_FALSE(window.abortEnabled);
}

// Free space of 1024 bytes (two blocks) or less, down to a negative value, is too little for a
// file: nothing is created and 0 bytes are tested.
INSTANTIATE_TEST_SUITE_P(Values, LowFreeSpace, testing::Values(1024, 512, 0, -1));

TEST_F(PlainRunTest, StatusShowsGroupedBlockAndScaledPosition) {
    setCapacityBlocks(12346);
    // With batched off, the hook below takes each event pass as one block, so seen maps a block
    // index to both status lines.
    runner.settings().batched = false;
    std::map<std::int64_t, std::pair<std::string, std::string>> seen;
    std::int64_t block = 0;
    window.onProcessEvents = [&] { seen[block++] = {window.status1, window.status2}; };
    device.faults.push_back({FakeDevice::Op::Read, 12345, ResultCode::DeviceIoError, 0});
    runner.TestButtonClick();

    // The position is the bytes done before the block, and it moves to a larger unit once it
    // passes 1,024 of the current one, dropping the fraction. At block 3, 1,536 B shows as "1 KB".
    // At block 2049, 1,049,088 B shows as "1 MB".
    const std::map<std::int64_t, std::string> positions{
        {0, "0 B"}, {2, "1,024 B"}, {3, "1 KB"}, {2048, "1,024 KB"}, {2049, "1 MB"}};
    for (const auto& [index, text] : positions) {
        EXPECT_EQ(seen[index].second, text) << "block " << index;
    }
    // The status groups digits, while the log line below does not.
    EXPECT_EQ(seen[12345].first, "Testing block 12,345");
    EXPECT_EQ(window.log[1], "IO Error at Block 12345: 1117");
    EXPECT_EQ(window.log[2], "Error in block 12345");
    // Index 6 follows Testing, two error lines, the bytes line, the blank and the heading.
    EXPECT_EQ(window.log[6], "1 errors");
}

TEST_F(PlainRunTest, TestBeforeADriveIsChosenCreatesNothing) {
    // A drive letter of '\0' means no drive is chosen, so the run only prompts.
    window.driveLetter = '\0';
    runner.TestButtonClick();
    EXPECT_THAT(window.log, ElementsAre("Select a drive first"));
    EXPECT_TRUE(device.files.empty());
    EXPECT_FALSE(window.abortEnabled);
}

TEST_F(PlainRunTest, SecondClickDuringARunDoesNothing) {
    setCapacityBlocks(20);
    int nestedLogSize = -1;
    window.onProcessEvents = [&] {
        if (window.eventPasses == 3) {
            // This click comes from inside the running one's event pass. It must return without
            // adding any line, so the log still holds only the Testing line.
            runner.TestButtonClick();
            nestedLogSize = static_cast<int>(window.log.size());
        }
    };
    runner.TestButtonClick();
    EXPECT_EQ(nestedLogSize, 1);
    EXPECT_EQ(device.files.size(), 1U);
    // The outer run goes on to all 20 blocks: 20 × 512 = 10,240 bytes.
    EXPECT_THAT(window.log, ElementsAreArray(concat({std::string("Testing \"") + FirstFile + "\"",
                                                     "10,240 bytes tested"},
                                                    closingLines("0", "10,240"))));
}

TEST_F(PlainRunTest, RunClearsAStopFlagLeftFromBefore) {
    // The stop flag is left set before the click. The run clears it and tests all 5 blocks.
    window.stop = true;
    runner.TestButtonClick();
    EXPECT_EQ(window.log[1], "2,560 bytes tested");
}

} // namespace
