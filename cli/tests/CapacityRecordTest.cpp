/*
 * Checks what a capacity run records against what it logs. The first test runs CapacityRun
 * directly on a device that stores less than it claims, then reads the recorder's per-file
 * failures. The second runs a whole TextSession into a temporary log and builds the JSON report
 * from the session's run. It then parses the log lines with a regular expression and requires the
 * report's failures, byte figures and error count to match them.
 */
#include "LogFile.h"
#include "cli/TextSession.h"
#include "engine/CapacityRun.h"
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/ShrunkDevice.h"
#include "results/Report.h"
#include "results/RunRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

namespace {

using nlohmann::json;

// Four files over the storage of one: the first three are overwritten by the last, and the
// report must name their failures, not the last file's.
TEST(CapacityRecord, FailuresFoundAfterAllFilesAreWrittenGoToTheirOwnFile) {
    // Claims 4096 blocks of 512 bytes over 1024 stored; with 1024 blocks per file that makes 4096
    // / 1024 = 4 files.
    ShrunkDevice device(4096 * 512, 1024 * 512);
    RecordingWindow window;
    RunRecorder recorder;
    CapacitySettings settings;
    settings.maxBlocksPerFile = 1024;
    // A fixed time text keeps whatever the run writes from the clock the same on every run.
    CapacityRun run({window, device, [] { return std::string("09:04:05"); }, &recorder}, settings);
    run.execute();

    const std::vector<FileRecord>& files = recorder.files();
    ASSERT_EQ(files.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(files[i].failures.size(), 1U) << i;
        // Each overwritten file has a single failure record, starting at its block 0 and found
        // while verifying.
        EXPECT_EQ(files[i].failures[0].block, 0) << i;
        EXPECT_EQ(files[i].failures[0].phase, RunPhase::Verifying) << i;
    }
    EXPECT_TRUE(files[3].failures.empty());
    // One error line per failed file, three in all.
    EXPECT_EQ(recorder.errorLines(), 3);
}

// A failure as its log line names it, in the report's terms.
json failureOfLine(const std::smatch& line) {
    // Groups from failureLine: 1 is the first block, 2 the last block of a range, 4 the fault, and
    // 5 and 6 where the data went. A lone block counts as 1; 'blocks 3 to 7' gives blocks 7 - 3 +
    // 1 = 5.
    const std::int64_t first = std::stoll(line[1]);
    const std::int64_t last = line[2].matched ? std::stoll(line[2]) : first;
    json failure = {{"block", first}, {"blocks", last - first + 1}, {"fault", line[4]}};
    if (line[5].matched) {
        failure["holds"] = {{"path", line[6]}, {"block", std::stoll(line[5])}};
    }
    return failure;
}

// What the report says of a capacity run must be what its log says: each line's blocks, fault
// and where overwritten data went, the summary's figures, and the same error count in the
// verdict line as in the summary.
TEST(CapacityReport, HoldsWhatTheLogSays) {
    // Claims 3000 blocks of 512 bytes over 1024 stored, with usedBefore set to 64 blocks' worth of
    // bytes.
    ShrunkDevice device(3000 * 512, 1024 * 512);
    device.usedBefore = 64 * 512;
    LogFile out = temporaryLog();
    TextSessionSetup setup;
    setup.letter = 'E';
    setup.name = "E: (/media/E)";
    setup.files = &device;
    // No shared terminal and terminalLog left false, so the log keeps the texts' bytes for the
    // comparison with the report.
    setup.textWindow = {.drive = 'E', .log = out.get()};
    setup.timeText = [] { return std::string("09:04:05"); };
    setup.request.kind = RunKind::Capacity;
    setup.request.settings.maxBlocksPerFile = 1024;
    TextSession test(std::move(setup));
    test.run();

    const std::vector<std::string> log = linesOf(out.get());
    // The report goes through dump and parse, so the comparison sees only what the JSON text
    // carries.
    const json report = json::parse(
        runReport("9.9", {driveReport(DriveDescription{'E', "/media/E", "", "vfat", "", {}},
                                      test.reportedRun())})
            .dump());
    const json& run = report.at("drives")[0];
    EXPECT_EQ(run.at("mode"), "capacity");

    // Matches 'Error in block(s) N [to M] of "file": fault', with an optional tail naming the
    // block(s) and file that hold the data. The tail's last block is not captured, so holds
    // records only its first block.
    const std::regex failureLine("Error in blocks? ([0-9]+)(?: to ([0-9]+))? of \"([^\"]+)\": "
                                 "([a-z]+)(?:, they hold the data of blocks? ([0-9]+)(?: to "
                                 "[0-9]+)? of \"([^\"]+)\")?.*");
    std::map<std::string, json> logged;
    std::int64_t errors = -1;
    std::map<std::string, std::int64_t> summary;
    for (const std::string& line : log) {
        std::smatch match;
        if (std::regex_match(line, match, failureLine)) {
            logged[match[3]].push_back(failureOfLine(match));
        } else if (line.ends_with(" errors")) {
            errors = std::stoll(line);
        } else if (const std::size_t at = line.find(" bytes "); at != std::string::npos) {
            summary[line.substr(at + 1)] = groupedNumber(line.substr(0, at));
        } else if (line.starts_with("Real capacity as measured: ")) {
            // 27 is the length of the prefix 'Real capacity as measured: '.
            summary["real"] = groupedNumber(line.substr(27));
        }
    }
    ASSERT_FALSE(logged.empty()) << "a fake this small fails";
    ASSERT_TRUE(summary.contains("real")) << "overwritten data was found";
    for (const json& file : run.at("files")) {
        json reported = json::array();
        for (json failure : file.at("failures")) {
            // Each failure must carry code 0 and the verifying phase; both are then removed, since
            // the log line does not state them.
            EXPECT_EQ(failure.at("code"), 0);
            EXPECT_EQ(failure.at("phase"), "verifying");
            failure.erase("code");
            failure.erase("phase");
            reported.push_back(failure);
        }
        const std::string path = file.at("path");
        // A file with no logged failures must report an empty list.
        EXPECT_EQ(reported, logged.contains(path) ? logged[path] : json::array()) << path;
    }

    const json& capacity = run.at("capacity");
    EXPECT_EQ(capacity.at("bytesGood"), summary["bytes hold their data"]);
    EXPECT_EQ(capacity.at("bytesLost"), summary["bytes lost"]);
    EXPECT_EQ(capacity.at("realCapacityBytes"), summary["real"]);
    EXPECT_EQ(run.at("totals").at("errors"), errors);
    EXPECT_THAT(run.at("verdictLine").get<std::string>(),
                testing::HasSubstr(", " + std::to_string(errors) + " errors, "));
}

} // namespace
