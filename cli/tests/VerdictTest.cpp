/*
 * Checks how a run's facts turn into its exit code and the lines it prints on standard error.
 * healthy gives a passing run, and with copies it under a single change. Each table row checks
 * verdictFor's exit code and resultLines' text: the verdict word and the drive's name come first,
 * then the bytes, errors, time and speeds, with notes where the run stopped, failed or went away.
 * Further tests fix speedText's units and the order in which worstExitCode ranks codes.
 */
#include "results/Verdict.h"
#include "cli/TextSession.h"
#include "platform/SystemErrors.h"
#include "results/RunTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using testing::ElementsAreArray;

constexpr const char* Name = "E: (/media/ann/STICK)";
constexpr std::int64_t MiB = 1024 * 1024;

// A MiB written in 2 s and read back in 1 s, over a run of 2 min 5 s.
RunFacts healthy() {
    RunFacts facts;
    facts.bytesFree = 2 * MiB;
    facts.bytesTested = MiB;
    facts.bytesVerified = MiB;
    facts.seconds = 125;
    facts.writeSeconds = 2;
    facts.readSeconds = 1;
    return facts;
}

// Copies healthy() and applies change, so each case differs from the passing run only where it
// says.
RunFacts with(const std::function<void(RunFacts&)>& change) {
    RunFacts facts = healthy();
    change(facts);
    return facts;
}

struct VerdictCase {
    const char* name;
    RunFacts facts;
    int exitCode;
    std::vector<std::string> lines; // standard error after the run
    friend void PrintTo(const VerdictCase& c, std::ostream* os) { *os << c.name; }
};

class VerdictTable : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTable, GivesTheExitCodeAndTheLinesItRestsOn) {
    const VerdictCase& expected = GetParam();
    EXPECT_EQ(verdictFor(expected.facts).exitCode, expected.exitCode);
    DriveResult result;
    result.facts = expected.facts;
    // failureCode is set for every row, yet only the abandoned run's lines name a failure.
    result.failureCode = 5;
    EXPECT_THAT(resultLines(result, verdictFor(expected.facts), Name, errnoOfResultCode),
                ElementsAreArray(expected.lines));
}

const std::string Figures = "1,048,576 bytes tested and verified from the medium, 0 errors, "
                            "2 min 05 s, write 0.5 MB/s, read 1.0 MB/s";

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictTable,
    testing::Values(
        VerdictCase{"Pass", healthy(), 0, {"PASS E: (/media/ann/STICK): " + Figures}},
        VerdictCase{"Fail",
                    with([](RunFacts& f) { f.errors = f.errorLines = 3; }),
                    1,
                    {"FAIL E: (/media/ann/STICK): 1,048,576 bytes tested and verified from the "
                     "medium, 3 errors, 2 min 05 s, write 0.5 MB/s, read 1.0 MB/s"}},
        // The capacity test counts lost blocks, and names a range of them in one line: the
        // verdict says the summary's count.
        VerdictCase{"FailCountsAsTheSummary",
                    with([](RunFacts& f) {
                        // The count printed is errors, not errorLines, and unlike the byte counts
                        // it carries no commas.
                        f.errors = 98304;
                        f.errorLines = 6;
                    }),
                    1,
                    {"FAIL E: (/media/ann/STICK): 1,048,576 bytes tested and verified from the "
                     "medium, 98304 errors, 2 min 05 s, write 0.5 MB/s, read 1.0 MB/s"}},
        VerdictCase{"FailOnIoErrorsAlone",
                    with([](RunFacts& f) { f.errorLines = f.ioErrorLines = 2; }),
                    1,
                    {"FAIL E: (/media/ann/STICK): 1,048,576 bytes tested and verified from the "
                     "medium, 0 errors, 2 I/O error lines, 2 min 05 s, write 0.5 MB/s, read 1.0 "
                     "MB/s"}},
        VerdictCase{"StoppedWithUnreadBytes",
                    with([](RunFacts& f) {
                        // A quarter MiB read back in 1 s gives 262,144 B/s, shown as 0.3 MB/s, and
                        // 1,048,576 - 262,144 = 786,432 bytes were not read back.
                        f.stopSignal = SIGINT;
                        f.bytesVerified = MiB / 4;
                    }),
                    130,
                    {"STOPPED E: (/media/ann/STICK): by Ctrl-C (SIGINT); 1,048,576 bytes "
                     "tested, 262,144 verified from the medium, 0 errors, 2 min 05 s, write "
                     "0.5 MB/s, read 0.3 MB/s; the last 786,432 bytes written, after the last "
                     "verified file, were not read back"}},
        VerdictCase{"StoppedAfterErrors",
                    with([](RunFacts& f) {
                        // The two errors leave the code at SIGTERM's 143 and the verdict at
                        // STOPPED.
                        f.stopSignal = SIGTERM;
                        f.errors = f.errorLines = 2;
                    }),
                    143,
                    {"STOPPED E: (/media/ann/STICK): by SIGTERM; 1,048,576 bytes tested and "
                     "verified from the medium, 2 errors, 2 min 05 s, write 0.5 MB/s, read "
                     "1.0 MB/s"}},
        VerdictCase{"NothingTested",
                    with([](RunFacts& f) {
                        // With 1,024 bytes free and nothing tested the run is NOT TESTED with exit
                        // 2, and zero seconds show both speeds as "--".
                        f.bytesFree = 1024;
                        f.bytesTested = f.bytesVerified = 0;
                        f.writeSeconds = f.readSeconds = 0;
                        f.seconds = 0;
                    }),
                    2,
                    {"NOT TESTED E: (/media/ann/STICK): nothing could be tested: 1,024 bytes "
                     "free; empty the drive first; 0 bytes tested, 0 verified from the medium, "
                     "0 errors, 0 s, write -- MB/s, read -- MB/s"}},
        VerdictCase{"NothingTestedBesideEarlierTestFiles",
                    with([](RunFacts& f) {
                        f.bytesFree = 1024;
                        // A nonzero count of earlier test files adds its hint between the
                        // free-space note and the figures.
                        f.earlierTestFiles = 3;
                        f.bytesTested = f.bytesVerified = 0;
                        f.writeSeconds = f.readSeconds = 0;
                        f.seconds = 0;
                    }),
                    2,
                    {"NOT TESTED E: (/media/ann/STICK): nothing could be tested: 1,024 bytes "
                     "free; empty the drive first; it holds 3 test files of earlier runs (.XXX in "
                     "its root folder), which can be removed; 0 bytes tested, 0 verified from the "
                     "medium, "
                     "0 errors, 0 s, write -- MB/s, read -- MB/s"}},
        VerdictCase{"WentAwayAfterItsFailure",
                    with([](RunFacts& f) {
                        // A drive that went away adds a line before the verdict and makes the run
                        // NOT TESTED with exit 2, although an error was found; no read time shows
                        // the read speed as "--".
                        f.driveGone = true;
                        f.errors = f.errorLines = f.ioErrorLines = 1;
                        f.bytesVerified = 0;
                        f.readSeconds = 0;
                    }),
                    2,
                    {"orvalin-cli: drive E: (/media/ann/STICK) went away",
                     "NOT TESTED E: (/media/ann/STICK): the drive went away; 1,048,576 bytes "
                     "tested, 0 verified from the medium, 1 errors, 1 I/O error line, 2 min 05 "
                     "s, write 0.5 MB/s, read -- MB/s"}},
        VerdictCase{"StoppedAsTheDriveWentAway",
                    with([](RunFacts& f) {
                        // With a stop signal as well, the stop wins: STOPPED and 130, still
                        // printed after the went-away line.
                        f.driveGone = true;
                        f.stopSignal = SIGINT;
                    }),
                    130,
                    {"orvalin-cli: drive E: (/media/ann/STICK) went away",
                     "STOPPED E: (/media/ann/STICK): by Ctrl-C (SIGINT); " + Figures}},
        VerdictCase{"TestFileRefused",
                    with([](RunFacts& f) {
                        // An abandoned run is NOT TESTED with exit 2 even though SIGINT is set,
                        // and its first line carries the failure's message and a note on who owns
                        // the drive.
                        f.abandoned = true;
                        f.stopSignal = SIGINT;
                    }),
                    2,
                    {"orvalin-cli: E: (/media/ann/STICK): File access denied. (Permission "
                     "denied: the drive belongs to another user)",
                     "NOT TESTED E: (/media/ann/STICK): a test file could not be created or "
                     "closed; " +
                         Figures}}),
    [](const testing::TestParamInfo<VerdictCase>& param) { return param.param.name; });

// Speeds count MB as drives are sold, as the report's bytes per second do.
TEST(SpeedText, CountsDecimalMegabytes) {
    // 1,184,559,193 B/s reads 1,184.6 MB/s, grouped with a comma, and 4.6 MiB/s is 4,823,449.6
    // B/s, shown as 4.8 MB/s.
    EXPECT_EQ(speedText(1184559193.0), "1,184.6 MB/s");
    EXPECT_EQ(speedText(4.6 * MiB), "4.8 MB/s");
    EXPECT_EQ(speedText(std::nullopt), "-- MB/s");
}

// (143, 2) gives 2 because could-not-test outranks a stop, and (1, 130) gives 130 because a stop
// outranks errors.
TEST(WorstExitCode, CouldNotTestThenStoppedThenErrorsThenPass) {
    EXPECT_EQ(worstExitCode(0, 1), 1);
    EXPECT_EQ(worstExitCode(1, 0), 1);
    EXPECT_EQ(worstExitCode(1, 130), 130);
    EXPECT_EQ(worstExitCode(143, 2), 2);
    EXPECT_EQ(worstExitCode(2, 130), 2);
    EXPECT_EQ(worstExitCode(0, 0), 0);
}

} // namespace
