/*
 * Checks that the JSON run report tells what the text log of the same run tells. A TextSession
 * runs on a fake 40-block device with injected faults and logs to a temporary file. readLog parses
 * that log line by line, and failuresIn spreads the report's failure ranges into single blocks, so
 * the two compare file by file and in their totals. A second test fixes utcTimeText's output at
 * calendar edges.
 */
#include "results/Report.h"
#include "LogFile.h"
#include "cli/TextSession.h"
#include "engine/ResultCodes.h"
#include "engine/tests/FakeDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <utility>

namespace {

using nlohmann::json;

// What the log says, read the way a user reads it.
struct LoggedFile {
    std::string path;
    // Stays -1 until a " bytes tested" line gives the file's count; errors and bytes below
    // likewise wait for the summary's lines.
    std::int64_t bytes = -1;
    std::vector<std::pair<std::int64_t, int>> failures; // block, code (0 for a mismatch)
};
struct Log {
    std::vector<LoggedFile> files;
    std::int64_t errors = -1;
    std::int64_t bytes = -1;
};

// A "Testing" line opens a file, and each error line after it attaches to the last file opened.
// Once "Finished Testing" is seen, the " errors" line and the last " bytes tested" line fill the
// totals instead of a file's count.
Log readLog(const std::vector<std::string>& lines) {
    Log log;
    bool summary = false;
    for (const std::string& line : lines) {
        if (line.starts_with("Testing \"")) {
            // Dropping the 9 characters of the "Testing \"" prefix and the closing quote leaves
            // the path.
            log.files.push_back({line.substr(9, line.size() - 10), -1, {}});
        } else if (line.starts_with("Error in block ")) {
            log.files.back().failures.emplace_back(std::stoll(line.substr(15)), 0);
        } else if (line.starts_with("IO Error at Block ")) {
            const std::size_t colon = line.find(':');
            // For a line such as "IO Error at Block 7: 1117", the block is read between offset 18
            // and the colon, and the code from two places past the colon.
            log.files.back().failures.emplace_back(std::stoll(line.substr(18, colon - 18)),
                                                   std::stoi(line.substr(colon + 2)));
        } else if (line == "Finished Testing") {
            summary = true;
        } else if (summary && line.ends_with(" errors")) {
            // std::stoll reads only the leading count of a line such as "3 errors" and stops at
            // the space.
            log.errors = std::stoll(line);
        } else if (line.ends_with(" bytes tested")) {
            (summary ? log.bytes : log.files.back().bytes) = groupedNumber(line);
        }
    }
    return log;
}

// A report entry names a first block, a block count and a code; it is spread into one pair per
// block so that it matches the log's one line per failed block.
std::vector<std::pair<std::int64_t, int>> failuresIn(const json& file) {
    std::vector<std::pair<std::int64_t, int>> failures;
    for (const json& failed : file.at("failures")) {
        for (std::int64_t i = 0; i < failed.at("blocks").get<std::int64_t>(); ++i) {
            failures.emplace_back(failed.at("block").get<std::int64_t>() + i,
                                  failed.at("code").get<int>());
        }
    }
    return failures;
}

TEST(Report, ParsesAndTellsWhatTheLogTells) {
    // 40 blocks of 512 bytes, with a write fault at block 3, writes to blocks 5 and 6 lost on the
    // medium, and block 9 unreadable on read-back.
    FakeDevice device(40 * 512);
    device.faults.push_back({FakeDevice::Op::Write, 3, ResultCode::DeviceIoError, 0});
    device.mediumLosesWrites.insert({5, 6});
    device.mediumReadFails.insert(9);
    LogFile out = temporaryLog();
    TextSessionSetup setup;
    setup.letter = 'E';
    setup.name = "E: (/media/E)";
    setup.files = &device;
    setup.textWindow = {.drive = 'E', .log = out.get()};
    setup.timeText = [] { return std::string("3:04:05 PM"); };
    // 16 blocks per file splits the 40 free blocks into the three files checked below.
    setup.request.settings.maxBlocksPerFile = 16;
    TextSession test(std::move(setup));
    test.run();

    const DriveDescription drive{'E',    "/media/E",  "STICK",
                                 "vfat", "/dev/sdb1", {"SanDisk", "Cruzer", "4C53"}};
    // Dumping and parsing again makes the checks read the report's JSON text rather than the
    // object built in memory.
    const json report =
        json::parse(runReport("9.9", {driveReport(drive, test.reportedRun())}).dump(2));
    const Log log = readLog(linesOf(out.get()));
    ASSERT_EQ(log.files.size(), 3U) << "files of 16, 16 and 8 blocks";

    EXPECT_EQ(report.at("orvalin"), "9.9");
    ASSERT_EQ(report.at("drives").size(), 1U);
    const json& run = report.at("drives")[0];
    const json& files = run.at("files");
    ASSERT_EQ(files.size(), log.files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].at("path"), log.files[i].path);
        EXPECT_EQ(files[i].at("bytesTested"), log.files[i].bytes);
        EXPECT_EQ(failuresIn(files[i]), log.files[i].failures) << "file " << i;
    }
    // Block 3's write fault stays an entry of its own, while the mismatches at blocks 5 and 6,
    // alike in code and phase, merge into one entry of two blocks.
    EXPECT_EQ(files[0].at("failures")[0],
              json({{"block", 3}, {"blocks", 1}, {"code", 1117}, {"phase", "writing"}}));
    EXPECT_THAT(
        files[0].at("failures"),
        testing::Contains(json({{"block", 5}, {"blocks", 2}, {"code", 0}, {"phase", "verifying"}})))
        << "neighbouring blocks that fail alike are one entry";

    EXPECT_EQ(run.at("totals").at("errors"), log.errors);
    EXPECT_EQ(run.at("totals").at("bytesTested"), log.bytes);
    EXPECT_EQ(run.at("totals").at("bytesVerified"), log.bytes);
    EXPECT_EQ(run.at("mode"), "full");
    EXPECT_EQ(run.at("verdict"), "FAIL");
    EXPECT_EQ(run.at("exitStatus"), 1);
    // The zones' bytesWritten, summed, must equal the summary's bytes tested.
    std::int64_t zoneBytes = 0;
    for (const json& zone : run.at("zones")) {
        zoneBytes += zone.at("bytesWritten").get<std::int64_t>();
    }
    EXPECT_EQ(zoneBytes, log.bytes) << "every byte written lies in a zone";

    const json& described = run.at("drive");
    EXPECT_EQ(described.at("letter"), "E");
    EXPECT_EQ(described.at("label"), "STICK");
    EXPECT_EQ(described.at("serial"), "4C53");
    EXPECT_EQ(described.at("sizeBytes"), 40 * 512);
    // The device starts with all 40 blocks free and the run fills every one, leaving 0.
    EXPECT_EQ(described.at("freeBytesBefore"), 40 * 512);
    EXPECT_EQ(described.at("freeBytesAfter"), 0);
    EXPECT_EQ(run.at("started"), utcTimeText(test.result().started));
    EXPECT_EQ(run.at("ended"), utcTimeText(test.result().ended));
}

} // namespace

// Times are told in UTC from the calendar, not from the C library's time zone or its range.
TEST(Report, TellsTimesAsUtcCalendarTexts) {
    using namespace std::chrono;
    // The cases before and after the epoch check that a fraction of a second falls to the earlier
    // second: 23:59:59.999 stays 23:59:59, and 1969-12-31T23:59:59.5 must not turn into
    // 1970-01-01T00:00:00, as cutting toward zero would give.
    const struct {
        sys_time<milliseconds> time;
        const char* text;
    } cases[] = {
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{2024y / February / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59Z"},
        {sys_days{2026y / December / 12} + 18h + 5min + 26s, "2026-12-12T18:05:26Z"},
        {sys_days{1969y / December / 31} + 23h + 59min + 59s + 500ms, "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utcTimeText(time_point_cast<system_clock::duration>(c.time)), c.text);
    }
}
