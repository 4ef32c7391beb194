/*
 * Runs the real command-line program as a child process against volumes mounted for the test:
 * mostly tmpfs, also ext4, exFAT over FUSE, and a tmpfs at a hand-made path. Each test checks what
 * the program leaves behind: test files and their bytes, the log on standard output or in a log
 * folder, verdict lines on standard error, exit codes, JSON reports, and SVG or PNG maps. Helpers
 * mount a volume or skip the test, look up the letter the drive table gives a mount, and read back
 * folders, files and log shapes. Tests cover argument forms and refusals, stop signals, progress
 * on a terminal, several drives at once, kept letters, unanswering mounts, a second run on a busy
 * drive, and escaped control bytes.
 */
#include "CliProcess.h"
#include "map/tests/SvgDocument.h"
#include "platform/DriveTable.h"
#include "platform/tests/Command.h"
#include "platform/tests/ScratchVolume.h"
#include "platform/tests/StoppedDaemon.h"
#include "testbed/FakeLoginManager.h"
#include "util/IntToStrWithCommas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::int64_t MiB = 1024 * 1024;

// Mounts a tmpfs for the test, or marks the test skipped and leaves volume empty.
void mountTmpfs(std::unique_ptr<ScratchVolume>& volume, std::int64_t bytes, bool readOnly = false) {
    ScratchVolume::Options options;
    options.sizeBytes = bytes;
    options.readOnly = readOnly;
    std::string whyNot;
    // whyNot is filled with the reason when the volume cannot be mounted.
    volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        // GTEST_SKIP only returns from this helper, so each caller must still check volume and
        // return on its own.
        GTEST_SKIP() << "no scratch volume: " << whyNot;
    }
}

char letterOf(const std::string& mountPath) {
    // Reads the system's drive table afresh on every call; gives '\0' when no drive is mounted at
    // mountPath.
    const DriveTable table = DriveTable::readSystem();
    const Drive* drive = table.findByMountPath(mountPath);
    return drive != nullptr ? drive->letter : '\0';
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().native());
    }
    // Sorted, so comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file as bytes; a path that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t bytesIn(const std::string& line) {
    std::string digits;
    // Every digit in the line is joined, so "2,097,152 bytes tested" gives 2097152.
    std::copy_if(line.begin(), line.end(), std::back_inserter(digits),
                 [](char c) { return c >= '0' && c <= '9'; });
    // -1 when the line holds no digit.
    return digits.empty() ? -1 : std::stoll(digits);
}

bool allBytesAre(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
                 std::uint8_t value) {
    // Checks the half-open range [from, to); an empty range gives true.
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes.begin() + static_cast<std::ptrdiff_t>(to),
                       [value](std::uint8_t b) { return b == value; });
}

// The log of a run on a volume that held nothing: one test file, its bytes and the summary.
// Gives the bytes the log reports for the file, -1 when the log has another shape.
std::int64_t checkOneFileLog(const std::vector<std::string>& lines, const std::string& mountPath,
                             const std::string& leaf) {
    EXPECT_EQ(lines.size(), 6U);
    // With any other line count the element checks would only repeat the failure, so -1 is
    // returned at once.
    if (lines.size() != 6) {
        return -1;
    }
    // The second line carries the count, and the summary's last line must repeat it grouped with
    // commas.
    const std::int64_t bytes = bytesIn(lines[1]);
    const std::string tested = IntToStrWithCommas(bytes) + " bytes tested";
    // The six lines are the Testing line with the file's full path, the count, a line of one
    // space, Finished Testing, 0 errors, and the count again.
    EXPECT_THAT(lines, ElementsAre("Testing \"" + mountPath + "/" + leaf + "\"", tested, " ",
                                   "Finished Testing", "0 errors", tested));
    return bytes;
}

// The start of a verdict line as a regular expression.
std::string verdictStart(const std::string& word, const std::string& mountPath, char letter) {
    std::string escaped;
    for (char c : mountPath) {
        // Backslashes every regex metacharacter, so /tmp/a.b becomes /tmp/a\.b. With PASS and E,
        // the result is PASS E: \(/tmp/a\.b\): followed by a space.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return word + " " + letter + ": \\(" + escaped + "\\): ";
}

// One way of naming the drive on the command line, built from its mount path and letter.
struct ArgumentForm {
    const char* name;
    std::function<std::string(const std::string& mountPath, char letter)> make;
    friend void PrintTo(const ArgumentForm& c, std::ostream* os) { *os << c.name; }
};

class HealthyVolume : public testing::TestWithParam<ArgumentForm> {};

TEST_P(HealthyVolume, FillsItWithCheckedBlocksAndExitsZero) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    // Looked up after mounting, since the drive table knows the volume only once it is there.
    const char letter = letterOf(mount);
    ASSERT_NE(letter, '\0') << "the drive table has no letter for " << mount;

    // The program gets the drive in the case's form as its only argument.
    CliProcess cli({GetParam().make(mount, letter)});
    ASSERT_EQ(cli.finish(), 0) << cli.err();

    const std::vector<std::string> files = entriesOf(mount);
    ASSERT_EQ(files.size(), 1U);
    // The only entry is the test file, named with .XXX.
    EXPECT_THAT(files[0], testing::EndsWith(".XXX"));
    const std::int64_t bytes = checkOneFileLog(cli.outLines(), mount, files[0]);
    EXPECT_THAT(cli.err(), testing::MatchesRegex(verdictStart("PASS", mount, letter) +
                                                 IntToStrWithCommas(bytes) +
                                                 " bytes tested and verified from the medium, 0 "
                                                 "errors, [^\n]*\n"))
        << "standard error is no terminal: the verdict line only";
    const std::vector<std::uint8_t> onDisk = contentsOf(mount + "/" + files[0]);
    // The file holds exactly the bytes the log counts, all of them 0xFF.
    EXPECT_EQ(static_cast<std::int64_t>(onDisk.size()), bytes);
    EXPECT_GT(bytes, 0);
    EXPECT_TRUE(allBytesAre(onDisk, 0, onDisk.size(), 0xFF));
    // At most 1024 bytes may stay free; more would be space left untested.
    EXPECT_LE(fs::space(mount).available, 1024U) << "the free space was left untested";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HealthyVolume,
    testing::Values(ArgumentForm{"MountPath", [](const std::string& mount, char) { return mount; }},
                    ArgumentForm{"MountPathAndSlash",
                                 [](const std::string& mount, char) { return mount + "/"; }},
                    ArgumentForm{"Letter", [](const std::string&,
                                              char letter) { return std::string{letter}; }},
                    ArgumentForm{"LetterAndColon",
                                 [](const std::string&, char letter) {
                                     return std::string{letter, ':'};
                                 }},
                    ArgumentForm{"LowerCaseLetter",
                                 [](const std::string&, char letter) {
                                     // 'E' - 'A' + 'a' gives 'e'.
                                     return std::string{static_cast<char>(letter - 'A' + 'a')};
                                 }}),
    [](const testing::TestParamInfo<ArgumentForm>& param) { return param.param.name; });

TEST(EndToEnd, ListShowsTheVolumeWithItsGroupedSizes) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    // runCli gives the exit code and both outputs of a finished run.
    const CliResult listed = runCli({"--list"});
    ASSERT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_THAT(listed.out, StartsWith("Drive  Name"));
    const std::string mount = volume->mountPath();
    // Rows begin with the letter, a colon and two spaces; searching after a newline skips the
    // heading.
    const std::string row = std::string{letterOf(mount), ':'} + "  ";
    std::size_t at = listed.out.find("\n" + row);
    ASSERT_NE(at, std::string::npos) << listed.out;
    // Cuts the row from after its newline to the next newline.
    const std::string line = listed.out.substr(at + 1, listed.out.find('\n', at + 1) - at - 1);
    EXPECT_THAT(line, HasSubstr("  " + mount + "  "));
    // A fresh 2 MiB tmpfs shows 2,097,152 bytes as both its size and its free space.
    EXPECT_THAT(line, testing::ContainsRegex(" 2,097,152 +2,097,152$"));
}

TEST(EndToEnd, ReadOnlyVolumeCannotBeTestedAndNothingIsWritten) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB, true);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    const CliResult run = runCli({mount});
    // Exit 2 means not tested; the refusal comes before any log line, so standard output stays
    // empty.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "") << "no line of a log that the window would not hold either";
    const std::string name = std::string{letterOf(mount), ':'} + " (" + mount + ")";
    EXPECT_THAT(run.err, StartsWith("orvalin-cli: " + name +
                                    ": File access denied. (Read-only file system: the drive "
                                    "is write-protected or mounted read-only)\nNOT TESTED " +
                                    name + ": a test file could not be created or closed; "));
    // Nothing, not even an empty test file, is left on the volume.
    EXPECT_TRUE(entriesOf(volume->mountPath()).empty());
}

TEST(EndToEnd, VersionAndHelpGoToStandardOutput) {
    const CliResult version = runCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The version literal is joined to the surrounding strings by the compiler.
    EXPECT_EQ(version.out, "orvalin-cli " ORVALIN_VERSION "\n");
    const CliResult help = runCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out,
                StartsWith("Usage: orvalin-cli [--report FILE] [--map MAP] [--force] DRIVE\n"));
    EXPECT_EQ(help.err, "");
}

// A command line to refuse, built from the mount path, and a piece of the one line of standard
// error it must give.
struct BadArguments {
    const char* name;
    std::function<std::vector<std::string>(const std::string& mountPath)> args;
    std::string reason;
    friend void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }
};

// The first letter from A to Z that the drive table does not hold; '\0' when all 26 are taken.
char unusedLetter() {
    const DriveTable table = DriveTable::readSystem();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (table.find(letter) == nullptr) {
            return letter;
        }
    }
    return '\0';
}

class RefusedArguments : public testing::TestWithParam<BadArguments> {};

TEST_P(RefusedArguments, GiveOneLineOnStandardErrorExitTwoAndWriteNothing) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    // A subfolder gives the folder cases a path inside the volume and shows that nothing was
    // written into it.
    fs::create_directory(mount + "/sub");
    const std::vector<std::string> args = GetParam().args(mount);
    if (std::find(args.begin(), args.end(), std::string(1, '\0')) != args.end()) {
        GTEST_SKIP() << "every letter is in use here";
    }
    const CliResult run = runCli(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, StartsWith("orvalin-cli: "));
    EXPECT_THAT(run.err, HasSubstr(GetParam().reason));
    // Exactly one newline: the refusal is the only line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Only the empty subfolder remains: no test file, log, report or map was made.
    EXPECT_THAT(entriesOf(mount), ElementsAre("sub"));
    EXPECT_TRUE(entriesOf(mount + "/sub").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArguments,
    testing::Values(
        BadArguments{"UnknownOption",
                     [](const std::string& mount) {
                         return std::vector<std::string>{"--fast", mount};
                     },
                     "unknown option '--fast'"},
        BadArguments{"NoDrive", [](const std::string&) { return std::vector<std::string>{}; },
                     "no drive given"},
        BadArguments{"TwoDrivesWithoutALogFolder",
                     [](const std::string& mount) {
                         return std::vector<std::string>{mount, mount};
                     },
                     "several drives need --log-dir"},
        BadArguments{
            "TheSameDriveTwice",
            [](const std::string& mount) {
                // mount and mount/ name the same drive twice.
                return std::vector<std::string>{"--log-dir", mount + "/sub", mount, mount + "/"};
            },
            "was given twice"},
        BadArguments{"TheSystemsOwnDrive",
                     [](const std::string& mount) {
                         // / is the system's own drive and is refused even beside a good one.
                         return std::vector<std::string>{"--log-dir", mount + "/sub", mount, "/"};
                     },
                     "C: (/): not tested, since it holds the system's root folder /"},
        BadArguments{
            "AReportThatCannotBeWritten",
            [](const std::string& mount) {
                // The report's folder sub/no does not exist, so the report is found unwritable
                // before any run.
                return std::vector<std::string>{"--report", mount + "/sub/no/r.json", mount};
            },
            "cannot be written (No such file or directory)"},
        BadArguments{"TwoDrivesWithOneMapFile",
                     [](const std::string& mount) {
                         // Two drives, but --map names one file rather than a folder ending in /.
                         return std::vector<std::string>{"--log-dir", mount + "/sub",
                                                         "--map",     mount + "/sub/m.svg",
                                                         mount,       "/"};
                     },
                     "several drives need --map DIR/"},
        BadArguments{"AMapThatCannotBeWritten",
                     [](const std::string& mount) {
                         return std::vector<std::string>{"--map", mount + "/sub/no/m.svg", mount};
                     },
                     "the map "},
        BadArguments{
            "ALogFolderWhoseParentIsMissing",
            [](const std::string& mount) {
                return std::vector<std::string>{"--log-dir", mount + "/sub/no/logs", mount};
            },
            "the log folder "},
        BadArguments{"AMapFolderWhoseParentIsMissing",
                     [](const std::string& mount) {
                         // The trailing / makes the map a folder, whose parent sub/no does not
                         // exist.
                         return std::vector<std::string>{"--map", mount + "/sub/no/maps/", mount};
                     },
                     "(its parent folder "},
        BadArguments{"ListAndADrive",
                     [](const std::string& mount) {
                         return std::vector<std::string>{"--list", mount};
                     },
                     "cannot be given together"},
        BadArguments{"UnknownLetter",
                     [](const std::string&) {
                         // A letter no drive holds, with its colon.
                         return std::vector<std::string>{std::string{unusedLetter(), ':'}};
                     },
                     "on this system"},
        BadArguments{
            "FolderInsideTheVolume",
            [](const std::string& mount) { return std::vector<std::string>{mount + "/sub"}; },
            "is not the root folder of a drive"},
        BadArguments{
            "MissingFolder",
            [](const std::string& mount) { return std::vector<std::string>{mount + "/missing"}; },
            "/missing' does not exist"}),
    [](const testing::TestParamInfo<BadArguments>& param) { return param.param.name; });

struct SignalCase {
    const char* name;
    int signal;
    int repeatedSignal; // sent over and over after the first until the program ends; 0: none
    // 128 plus the first signal's number: 130 for SIGINT, 143 for SIGTERM.
    int exitCode;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class StopSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(StopSignals, EndTheRunWithItsClosingLinesAndAConsistentFile) {
    // Big enough that the run is still writing when the signal comes.
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 256 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    CliProcess cli({mount});
    // Waits up to 10 s for the log's first line, the sign that the run is writing, before
    // signalling.
    ASSERT_TRUE(cli.waitForLine("Testing \"", 10s)) << cli.err();
    cli.signal(GetParam().signal);
    if (GetParam().repeatedSignal != 0) {
        // They keep coming while the run closes its file and writes its last lines.
        cli.signalUntilEnd(GetParam().repeatedSignal, 10s);
    }
    EXPECT_EQ(cli.finish(), GetParam().exitCode) << cli.err();
    EXPECT_THAT(cli.err(), testing::MatchesRegex("STOPPED [^\n]*\n"));

    const std::vector<std::string> files = entriesOf(mount);
    ASSERT_EQ(files.size(), 1U);
    const std::int64_t bytes = checkOneFileLog(cli.outLines(), mount, files[0]);
    EXPECT_LT(bytes, 256 * MiB) << "the run was not stopped";
    // The counted blocks hold 0xFF; the block whose cycle was cut short may follow as zeros.
    const std::vector<std::uint8_t> onDisk = contentsOf(mount + "/" + files[0]);
    const auto counted = static_cast<std::size_t>(bytes);
    // With a count of 1,048,576, a file of 1,048,576 or of 1,049,088 bytes is allowed.
    ASSERT_TRUE(onDisk.size() == counted || onDisk.size() == counted + 512) << onDisk.size();
    EXPECT_TRUE(allBytesAre(onDisk, 0, counted, 0xFF));
    EXPECT_TRUE(allBytesAre(onDisk, counted, onDisk.size(), 0x00));
}

// TerminateAfterInterrupt still expects 130: the first signal sets the exit code, not those that
// follow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignals,
    testing::Values(SignalCase{"Interrupt", SIGINT, 0, 130},
                    SignalCase{"Terminate", SIGTERM, 0, 143},
                    SignalCase{"InterruptRepeatedly", SIGINT, SIGINT, 130},
                    SignalCase{"TerminateAfterInterrupt", SIGINT, SIGTERM, 130}),
    [](const testing::TestParamInfo<SignalCase>& param) { return param.param.name; });

// True once pid catches SIGINT and SIGTERM, as /proc tells it.
bool catchesStopSignals(pid_t pid) {
    // Reads the SigCgt line of /proc/pid/status, a hex mask with bit n-1 set when signal n is
    // caught.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigCgt:")) {
            // substr(7) skips "SigCgt:", and stoull skips the whitespace before the hex digits.
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            // SIGINT 2 and SIGTERM 15 give bits 1 and 14, a mask of 0x4002.
            const unsigned long long stop = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
            return (caught & stop) == stop;
        }
    }
    // No SigCgt line, or a status file that could not be read: false.
    return false;
}

// A signal while the program is still starting ends it with a verdict that says nothing was
// written. A report that is a FIFO nobody reads holds it before its run.
TEST(EndToEnd, ASignalBeforeTheRunSaysNothingWasWritten) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    const std::string fifo =
        fs::temp_directory_path() / ("orvalin-fifo-" + std::to_string(getpid()));
    // Clears a FIFO left at the same pid-based path, so mkfifo can succeed.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, and none does, so the program
    // waits before its run.
    CliProcess cli({"--report", fifo, mount});
    // Up to 500 tries of 10 ms, 5 s in all, for the handlers to be in place, so the signal meets
    // them rather than the default action.
    for (int tries = 0; tries < 500 && !catchesStopSignals(cli.pid()); ++tries) {
        std::this_thread::sleep_for(10ms);
    }
    cli.signal(SIGTERM);
    // 143 is 128 plus SIGTERM's 15.
    EXPECT_EQ(cli.finish(), 143);
    fs::remove(fifo);
    EXPECT_EQ(cli.err(),
              "STOPPED " + mount + " by SIGTERM before the test began; nothing was written\n");
    EXPECT_TRUE(entriesOf(mount).empty());
}

TEST(EndToEnd, ProgressGoesToATerminalAndMakesWayForTheVerdict) {
    std::unique_ptr<ScratchVolume> volume;
    // Large enough that the run outlasts a few redraws of the line in memory at full speed.
    mountTmpfs(volume, 512 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    // Standard error is a terminal here, so progress lines are drawn on it.
    CliProcess cli({mount}, CliProcess::ErrorOutput::Terminal);
    ASSERT_EQ(cli.finish(), 0) << cli.err();

    const std::vector<std::string> files = entriesOf(mount);
    ASSERT_EQ(files.size(), 1U);
    checkOneFileLog(cli.outLines(), mount, files[0]);
    const std::string& terminal = cli.err();
    // The letter is left out: another test's volume may move it during the run.
    const std::string name = ": (" + mount + ")";
    // Index 1: the letter at index 0 is followed by ": (mount) writing".
    EXPECT_EQ(terminal.find(name + " writing "), 1U) << terminal;
    EXPECT_THAT(terminal, testing::ContainsRegex(" writing [0-9]+% \\| [-0-9.,]+ MB/s \\| "
                                                 "[^|]+ left \\| 0 errors\x1b\\[K"));
    // The lines are taken off (back to the line start, cleared below) and the verdict follows;
    // nothing is drawn after it.
    const std::size_t verdict = terminal.rfind("\r\x1b[JPASS ");
    // The search string is nine characters and the letter is the tenth, so ": (mount): " begins
    // ten characters after verdict.
    EXPECT_EQ(terminal.find(name + ": ", verdict), verdict + 10);
    ASSERT_NE(verdict, std::string::npos) << terminal;
    // Starting at verdict + 3 passes the escape byte inside the search string; any later escape
    // byte would be a redraw after the verdict.
    EXPECT_EQ(terminal.find('\x1b', verdict + 3), std::string::npos);
    EXPECT_THAT(terminal, testing::EndsWith("\r\n"));
    // The log goes to standard output, so the terminal holds none of it.
    EXPECT_THAT(terminal, testing::Not(HasSubstr("Finished Testing")));
}

TEST(EndToEnd, OtherFilesOnTheDriveAreNamedAndLeftAlone) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 4 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    fs::create_directory(mount + "/photos");
    std::ofstream(mount + "/photos/a.jpg") << std::string(1000, 'x');
    std::ofstream(mount + "/notes.txt") << std::string(234, 'x');
    // A test file of an earlier run, which is not counted among the other files.
    std::ofstream(mount + "/1-02-03.XXX") << std::string(512, 'x');
    const CliResult run = runCli({mount});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string name = std::string{letterOf(mount), ':'} + " (" + mount + ")";
    // The files of 1000 and 234 bytes give "2 files ... (1,234 bytes)". The warning comes before
    // the verdict and does not stop the run.
    EXPECT_THAT(run.err, StartsWith("orvalin-cli: warning: " + name +
                                    " holds 2 files besides test files (1,234 bytes); only the "
                                    "free space is tested, but on a fake drive a fill overwrites "
                                    "them: copy them elsewhere first\nPASS "));
    // The user's file keeps its 234 bytes.
    EXPECT_EQ(contentsOf(mount + "/notes.txt").size(), 234U);
}

// Free space used up by the files of earlier runs: the verdict says what they are.
TEST(EndToEnd, ADriveFullOfEarlierTestFilesSaysTheyCanBeRemoved) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    // An old test file of 2 MiB less one 512-byte block leaves too little free to test.
    std::ofstream(mount + "/1-02-03.XXX") << std::string(2 * MiB - 512, 'x');
    const CliResult run = runCli({mount});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("NOT TESTED "));
    EXPECT_THAT(run.err,
                HasSubstr(" bytes free; empty the drive first; it holds 1 test file of "
                          "earlier runs (.XXX in its root folder), which can be removed; "))
        << run.err;
}

// Like mountTmpfs but ext4; the caller must still check volume and return.
void mountExt4(std::unique_ptr<ScratchVolume>& volume, std::int64_t bytes) {
    ScratchVolume::Options options;
    options.kind = ScratchVolume::Kind::Ext4;
    options.sizeBytes = bytes;
    std::string whyNot;
    volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        GTEST_SKIP() << "no ext4 volume: " << whyNot;
    }
}

// The quick check goes through the same session: its messages take the progress line off the
// terminal first, and its report tells the mode and the samples.
TEST(EndToEnd, QuickCheckMessagesMakeWayForTheProgressLine) {
    std::unique_ptr<ScratchVolume> volume;
    mountExt4(volume, 64 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    const std::string report = "/tmp/orvalin-quick-" + std::to_string(::getpid()) + ".json";
    CliProcess cli({"--quick", "--report", report, mount}, CliProcess::ErrorOutput::Terminal);
    const int exitCode = cli.finish(60s);
    // Opened before the name is removed, so the stream can still read the report.
    std::ifstream in(report);
    fs::remove(report);
    ASSERT_EQ(exitCode, 0) << cli.err();
    const std::string& terminal = cli.err();
    ASSERT_THAT(terminal, HasSubstr(" quick: ")) << "no progress line was drawn";
    // Every message and the verdict must start a line, or follow the sequence that clears the
    // progress line, never sit after a standing progress line.
    for (const std::string text : {"orvalin-cli: ", "PASS "}) {
        for (std::size_t at = terminal.find(text); at != std::string::npos;
             at = terminal.find(text, at + 1)) {
            // Up to four characters before the match, fewer near the start.
            const std::string before =
                terminal.substr(at >= 4 ? at - 4 : 0, std::min<std::size_t>(at, 4));
            EXPECT_TRUE(at == 0 || before.ends_with("\n") || before == "\r\x1b[J")
                << "a message written after a standing progress line:\n"
                << terminal;
        }
    }
    EXPECT_THAT(terminal, HasSubstr("): reserved "));
    EXPECT_THAT(terminal, HasSubstr("): wrote "));
    // Only ext4's lost+found is left: the quick check leaves no file of its own.
    EXPECT_EQ(entriesOf(mount), std::vector<std::string>{"lost+found"});

    const nlohmann::json drive = nlohmann::json::parse(in).at("drives").at(0);
    EXPECT_EQ(drive.at("mode"), "quick");
    EXPECT_EQ(drive.at("verdict"), "PASS");
    EXPECT_EQ(drive.at("quick").at("samplesLost"), 0);
    EXPECT_GE(drive.at("quick").at("samples"), 1000);
}

TEST(EndToEnd, TheHomeFoldersDriveNeedsForce) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 2 * MiB);
    if (!volume) {
        return;
    }
    const std::string& mount = volume->mountPath();
    fs::create_directory(mount + "/ann");
    const std::string home = mount + "/ann";
    // HOME is saved and restored around the two runs, which inherit the changed value.
    const char* savedHome = std::getenv("HOME");
    const std::string saved = savedHome != nullptr ? savedHome : "";
    ::setenv("HOME", home.c_str(), 1);
    // Without --force, the drive that holds HOME is refused; with it, the same run goes ahead.
    const CliResult refused = runCli({mount});
    const CliResult forced = runCli({"--force", mount});
    ::setenv("HOME", saved.c_str(), 1);

    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_THAT(refused.err, HasSubstr(": not tested, since it holds your home folder " + home));
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_THAT(forced.out, HasSubstr("Finished Testing"));
}

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Three drives at once, one of them read-only: the other two are tested to their end, each
// with its own log, and the exit status is the worst of the three.
// Where no login manager answers, as in a container, the runs go on and the program says once,
// for all its drives, that the machine may sleep.
TEST(EndToEnd, WithoutALoginManagerTheRunSaysOnceThatTheMachineMaySleep) {
    std::unique_ptr<ScratchVolume> volumes[2];
    mountTmpfs(volumes[0], 2 * MiB);
    mountTmpfs(volumes[1], 2 * MiB);
    if (!volumes[0] || !volumes[1]) {
        return;
    }
    FakeLoginManager::instance();
    // The system bus address is pointed at a socket path that does not exist, so no login manager
    // can be reached, then put back.
    const std::string address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    const CliResult run = runCli({"--log-dir", volumes[0]->mountPath() + "-logs",
                                  volumes[0]->mountPath(), volumes[1]->mountPath()});
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream err(run.err);
    int said = 0;
    for (std::string line; std::getline(err, line);) {
        said +=
            line.starts_with("orvalin-cli: the machine may go to sleep during the test: ") ? 1 : 0;
    }
    // Two drives, one line: the warning is given once for the whole program.
    EXPECT_EQ(said, 1) << run.err;
}

TEST(EndToEnd, SeveralDrivesRunAtOnceEachWithItsLogVerdictAndReport) {
    std::unique_ptr<ScratchVolume> volumes[3];
    mountTmpfs(volumes[0], 16 * MiB);
    mountTmpfs(volumes[1], 8 * MiB);
    // The third volume is read-only, so it cannot be tested.
    mountTmpfs(volumes[2], 2 * MiB, true);
    if (!volumes[0] || !volumes[1] || !volumes[2]) {
        return;
    }
    // The logs and the report go beside the read-only volume, on no tested drive.
    const std::string logs = volumes[2]->mountPath() + "-logs";
    const std::string report = logs + "/report.json";
    std::vector<std::string> args{"--log-dir", logs, "--report", report};
    std::vector<std::string> names;
    for (const auto& volume : volumes) {
        const std::string& mount = volume->mountPath();
        args.push_back(mount);
        names.push_back(std::string{letterOf(mount), ':'} + " (" + mount + ")");
    }
    const CliResult run = runCli(args);
    // Exit 2, the worst of PASS, PASS and NOT TESTED.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "") << "the logs go to their files";
    // Standard error split into lines.
    const std::vector<std::string> err = [&run] {
        std::vector<std::string> lines;
        std::istringstream in(run.err);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }();
    ASSERT_EQ(err.size(), 4U) << run.err;
    // Verdicts follow argument order. 16 MiB is 16,777,216 bytes, so the first count starts with
    // "16," and the 8 MiB one with "8,".
    EXPECT_THAT(err[0], StartsWith("PASS " + names[0] + ": 16,"));
    EXPECT_THAT(err[1], StartsWith("PASS " + names[1] + ": 8,"));
    EXPECT_THAT(err[2], StartsWith("orvalin-cli: " + names[2] + ": File access denied. (Read-"));
    EXPECT_THAT(err[3], StartsWith("NOT TESTED " + names[2] + ": "));

    std::ifstream reportFile(report);
    const nlohmann::json parsed = nlohmann::json::parse(reportFile);
    ASSERT_EQ(parsed.at("drives").size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        const nlohmann::json& drive = parsed.at("drives")[i];
        // Each drive's log is named by its letter, as E.log for E.
        const std::string letter = drive.at("drive").at("letter");
        EXPECT_EQ(drive.at("drive").at("mountPath"), volumes[i]->mountPath());
        const std::vector<std::string> log = linesOf(logs + "/" + letter + ".log");
        if (i == 2) {
            // The read-only drive's log file holds no line.
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(drive.at("verdict"), "NOT TESTED");
            continue;
        }
        const std::vector<std::string> files = entriesOf(volumes[i]->mountPath());
        ASSERT_EQ(files.size(), 1U);
        const std::int64_t bytes = checkOneFileLog(log, volumes[i]->mountPath(), files[0]);
        EXPECT_EQ(drive.at("verdict"), "PASS");
        // The report's bytesTested equals the count in the drive's log.
        EXPECT_EQ(drive.at("totals").at("bytesTested"), bytes);
        EXPECT_EQ(drive.at("files")[0].at("path"), volumes[i]->mountPath() + "/" + files[0]);
    }
    fs::remove_all(logs);
}

TEST(EndToEnd, CtrlCStopsEveryDriveOfAParallelRunWithItsClosingLines) {
    std::unique_ptr<ScratchVolume> volumes[3];
    for (auto& volume : volumes) {
        // Big enough that every run is still writing when the signal comes.
        mountTmpfs(volume, 256 * MiB);
        if (!volume) {
            return;
        }
    }
    const std::string logs = volumes[0]->mountPath() + "-logs";
    std::vector<std::string> args{"--log-dir", logs};
    for (const auto& volume : volumes) {
        args.push_back(volume->mountPath());
    }
    CliProcess cli(args);
    // True once every volume holds an entry, that is, once every run has made its test file.
    const auto testing = [&volumes] {
        return std::all_of(std::begin(volumes), std::end(volumes), [](const auto& volume) {
            return !entriesOf(volume->mountPath()).empty();
        });
    };
    // Up to 1000 waits of 10 ms, 10 s in all.
    for (int wait = 0; wait < 1000 && !testing(); ++wait) {
        std::this_thread::sleep_for(10ms);
    }
    cli.signal(SIGINT);
    EXPECT_EQ(cli.finish(), 130) << cli.err();
    // One STOPPED line per drive and nothing else.
    EXPECT_THAT(cli.err(), testing::MatchesRegex("(STOPPED [^\n]*\n){3}"));
    for (const auto& volume : volumes) {
        const std::vector<std::string> files = entriesOf(volume->mountPath());
        ASSERT_EQ(files.size(), 1U);
        const std::string path = volume->mountPath() + "/" + files[0];
        std::vector<std::string> log;
        // This test does not look up the letters that name the logs, so a drive's log is the one
        // whose first line names its test file.
        for (const fs::directory_entry& entry : fs::directory_iterator(logs)) {
            std::vector<std::string> lines = linesOf(entry.path());
            if (!lines.empty() && lines[0] == "Testing \"" + path + "\"") {
                log = std::move(lines);
            }
        }
        const std::int64_t bytes = checkOneFileLog(log, volume->mountPath(), files[0]);
        EXPECT_LT(bytes, 256 * MiB) << "the run was not stopped";
    }
    fs::remove_all(logs);
}

// The map file as an XML parser reads it: its heading must be the drive's verdict line.
SvgDocument readMap(const std::string& path, const std::string& verdictLine) {
    std::ifstream in(path);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // parseSvg reads the text as XML; wellFormed and error tell whether it parsed.
    SvgDocument map = parseSvg(text);
    EXPECT_TRUE(map.wellFormed) << path << ": " << map.error;
    EXPECT_EQ(map.textOf("heading"), verdictLine) << path;
    return map;
}

std::string lastLineOf(const std::string& text) {
    // Drops the final newline, then keeps what follows the last remaining one, so "a\nb\n" gives
    // "b". Text of a single line is kept whole, since npos + 1 is 0.
    const std::string line = text.substr(0, text.size() - 1);
    return line.substr(line.rfind('\n') + 1);
}

TEST(EndToEnd, AMapFileShowsASmallRunInAHundredZonesOrMore) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 16 * MiB);
    if (!volume) {
        return;
    }
    // The map goes beside the volume, not on it, so it takes none of the space under test.
    const std::string map = volume->mountPath() + "-map.svg";
    const CliResult run = runCli({"--map", map, volume->mountPath()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The map's heading must match the verdict, the last line of standard error.
    const SvgDocument parsed = readMap(map, lastLineOf(run.err));
    EXPECT_GE(parsed.inGroup("write-speed", "rect").size(), 95U) << "the block-by-block end aside";
    EXPECT_GE(parsed.inGroup("read-speed", "rect").size(), 100U);
    EXPECT_TRUE(parsed.inGroup("failures-io-error", "rect").empty());
    fs::remove(map);
}

// A map named .png is a PNG image, painted without a display; another ending is refused before
// anything is written.
TEST(EndToEnd, AMapNamedPngIsAnImageAndAnotherEndingIsRefused) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 4 * MiB);
    if (!volume) {
        return;
    }
    // The upper-case .PNG ending still gives a PNG. The display variables are removed next, so the
    // image must be painted without one.
    const std::string png = volume->mountPath() + "-map.PNG";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    const CliResult run = runCli({"--map", png, volume->mountPath()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(png, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The eight-byte PNG file signature.
    EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << bytes.size() << " bytes";
    EXPECT_EQ(run.err.find("QStandardPaths"), std::string::npos) << run.err;
    fs::remove(png);

    const std::string jpeg = volume->mountPath() + "-map.jpg";
    const std::vector<std::string> before = entriesOf(volume->mountPath());
    // A .jpg map is refused with exit 2; no map and no new entry on the volume.
    const CliResult refused = runCli({"--map", jpeg, volume->mountPath()});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_FALSE(fs::exists(jpeg));
    EXPECT_EQ(entriesOf(volume->mountPath()), before) << "no run";
}

TEST(EndToEnd, AStoppedRunStillWritesItsMap) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 256 * MiB);
    if (!volume) {
        return;
    }
    const std::string map = volume->mountPath() + "-map.svg";
    CliProcess cli({"--map", map, volume->mountPath()});
    ASSERT_TRUE(cli.waitForLine("Testing \"", 10s)) << cli.err();
    cli.signal(SIGINT);
    EXPECT_EQ(cli.finish(), 130) << cli.err();
    // Even a stopped run writes its map, with the STOPPED verdict as its heading.
    readMap(map, lastLineOf(cli.err()));
    EXPECT_THAT(lastLineOf(cli.err()), StartsWith("STOPPED "));
    fs::remove(map);
}

// With several drives each gets its map in the folder, named as its log is, the untested one
// too.
TEST(EndToEnd, AMapFolderGetsOneMapPerDriveNamedAsTheLogs) {
    std::unique_ptr<ScratchVolume> volumes[2];
    mountTmpfs(volumes[0], 8 * MiB);
    mountTmpfs(volumes[1], 2 * MiB, true);
    if (!volumes[0] || !volumes[1]) {
        return;
    }
    const std::string folder = volumes[1]->mountPath() + "-out";
    // --map ending in / names a folder; with --log-dir, both go in folder.
    const CliResult run = runCli({"--log-dir", folder, "--map", folder + "/maps/",
                                  volumes[0]->mountPath(), volumes[1]->mountPath()});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    std::istringstream err(run.err);
    std::map<std::string, std::string> verdicts; // by mount path
    for (std::string line; std::getline(err, line);) {
        for (const auto& volume : volumes) {
            // A verdict names the drive as (mount): and lacks the program's message prefix; a
            // later line for the same mount replaces an earlier one.
            if (line.find(" (" + volume->mountPath() + "): ") != std::string::npos &&
                !line.starts_with("orvalin-cli:")) {
                verdicts[volume->mountPath()] = line;
            }
        }
    }
    ASSERT_EQ(verdicts.size(), 2U) << run.err;
    for (const auto& volume : volumes) {
        const std::string letter{letterOf(volume->mountPath())};
        EXPECT_TRUE(fs::exists(folder + "/" + letter + ".log"));
        // Maps are named as the logs are, by letter, under maps/.
        readMap(folder + "/maps/" + letter + ".svg", verdicts[volume->mountPath()]);
    }
    EXPECT_THAT(verdicts[volumes[1]->mountPath()], StartsWith("NOT TESTED "));
    fs::remove_all(folder);
}

// Points the letters' state folder somewhere of the test's for its length.
class StateFolder {
public:
    // Saves any XDG_STATE_HOME before pointing it at folder; runs started meanwhile inherit the
    // new value.
    explicit StateFolder(const fs::path& folder) : folder_(folder) {
        if (const char* old = std::getenv("XDG_STATE_HOME")) {
            old_ = old;
        }
        ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    }
    // An unset or empty old value leaves the variable unset; the folder is removed in either case.
    ~StateFolder() {
        if (old_.empty()) {
            ::unsetenv("XDG_STATE_HOME");
        } else {
            ::setenv("XDG_STATE_HOME", old_.c_str(), 1);
        }
        fs::remove_all(folder_);
    }

private:
    fs::path folder_;
    std::string old_;
};

fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::temp_directory_path() / ("orvalin-" + name + "-" + std::to_string(::getpid()));
    // Clears anything left at the same pid-based path first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The line of --list output for the drive at mount; empty when there is none.
std::string listLineOf(const std::string& listed, const std::string& mount) {
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        // Two spaces on each side match a whole column, so /tmp/a does not match the row of
        // /tmp/ab.
        if (line.find("  " + mount + "  ") != std::string::npos) {
            return line;
        }
    }
    return {};
}

// A letter that --list gave stays with its volume when a volume listed before it goes away.
TEST(EndToEnd, ALetterNamesTheVolumeListGaveItAfterAnotherWentAway) {
    // Declared before the volumes, so it is destroyed after them: the state folder outlives both
    // unmounts.
    const StateFolder state(freshFolder("letters"));
    std::unique_ptr<ScratchVolume> first;
    std::unique_ptr<ScratchVolume> second;
    mountTmpfs(first, 2 * MiB);
    if (!first) {
        return;
    }
    mountTmpfs(second, 2 * MiB);
    if (!second) {
        return;
    }
    const std::string mount = second->mountPath();
    const std::string line = listLineOf(runCli({"--list"}).out, mount);
    ASSERT_FALSE(line.empty());
    // The first two characters of the row: the letter and its colon.
    const std::string letter = line.substr(0, 2);
    // Unmounts the first volume, which was listed before the second.
    first.reset();
    EXPECT_EQ(listLineOf(runCli({"--list"}).out, mount).substr(0, 2), letter);
    // The kept letter alone names the drive for a run.
    const CliResult run = runCli({letter});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("PASS " + letter + " (" + mount + ")"));
}

// A mount that does not answer (here a FUSE volume whose daemon is stopped, as a hard NFS mount
// whose server has gone) is listed without its figures, and stops neither the list nor a run on
// another drive.
TEST(EndToEnd, AMountThatDoesNotAnswerHoldsUpNeitherTheListNorARunElsewhere) {
    std::unique_ptr<ScratchVolume> healthy;
    mountTmpfs(healthy, 2 * MiB);
    if (!healthy) {
        return;
    }
    std::string whyNot;
    const auto stuck =
        ScratchVolume::mount({ScratchVolume::Kind::Exfat, 8 * MiB, false, {}}, whyNot);
    if (!stuck) {
        GTEST_SKIP() << "no exFAT volume: " << whyNot;
    }
    // Declared after stuck, so the daemon is let go before the volume is unmounted.
    const StoppedDaemon stopped(stuck->fuseDaemonPid());
    ASSERT_TRUE(stopped.stopped());

    // The stuck daemon never answers while the test runs: waiting on it would never end. A few
    // seconds leave room for the second the list gives each root, on a loaded machine too.
    const auto start = std::chrono::steady_clock::now();
    const CliResult listed = runCli({"--list"});
    // Under 6 s, although the stopped daemon never answers.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_THAT(listLineOf(listed.out, stuck->mountPath()),
                testing::ContainsRegex(" +not answering +not answering$"));
    EXPECT_THAT(listLineOf(listed.out, healthy->mountPath()),
                testing::ContainsRegex(" 2,097,152 +2,097,152$"));

    CliProcess run({healthy->mountPath()});
    // A run on another drive starts within 5 s and passes.
    EXPECT_TRUE(run.waitForLine("Testing ", 5s)) << run.err();
    EXPECT_EQ(run.finish(), 0) << run.err();

    // On the stuck drive itself the run would wait as long as the drive: it is refused at once.
    const auto refusedAt = std::chrono::steady_clock::now();
    const CliResult refused = runCli({stuck->mountPath()});
    EXPECT_LT(std::chrono::steady_clock::now() - refusedAt, 6s);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_THAT(refused.err, HasSubstr("does not answer"));
}

TEST(EndToEnd, LettersThatCannotBeKeptAreSaidOnceAndTheListStillComes) {
    const fs::path folder = freshFolder("no-state");
    // A plain file where the program's state folder would be, so no letter can be stored.
    std::ofstream(folder / "orvalin") << "a file where the folder would be";
    const StateFolder state(folder);
    const CliResult listed = runCli({"--list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_THAT(listed.out, StartsWith("Drive  Name"));
    EXPECT_THAT(listed.err, StartsWith("orvalin-cli: warning: drive letters cannot be kept"));
    // One warning line for the whole list.
    EXPECT_EQ(std::count(listed.err.begin(), listed.err.end(), '\n'), 1) << listed.err;
}

// Two runs started on one drive: the second is refused at once, naming the first, and writes
// nothing; the first goes on to pass.
TEST(EndToEnd, ASecondRunOnADriveIsRefusedNamingTheFirstAndWritesNothing) {
    std::unique_ptr<ScratchVolume> volume;
    mountTmpfs(volume, 16 * MiB);
    if (!volume) {
        return;
    }
    const std::string mount = volume->mountPath();
    CliProcess first({mount});
    ASSERT_TRUE(first.waitForLine("Testing ", 10s)) << first.err();
    // Held still, so that it holds the drive for as long as the second one takes.
    first.signal(SIGSTOP);
    const std::vector<std::string> before = entriesOf(mount);
    // The second run goes while the first is held; the entries before and after show it wrote
    // nothing.
    const CliResult second = runCli({mount});
    const std::vector<std::string> after = entriesOf(mount);
    // The first run is let go again and must finish with a pass.
    first.signal(SIGCONT);

    EXPECT_EQ(second.exitCode, 2);
    EXPECT_EQ(second.out, "");
    EXPECT_THAT(second.err, HasSubstr("NOT TESTED "));
    // The refusal names the first run's process id.
    EXPECT_THAT(second.err, HasSubstr("another run is testing it (process " +
                                      std::to_string(first.pid()) + "); nothing was written"));
    EXPECT_EQ(after, before);
    EXPECT_EQ(first.finish(), 0) << first.err();
    EXPECT_THAT(first.err(), HasSubstr("PASS "));
}

// A tmpfs mounted at a path of the test's choosing, unmounted and removed at the end; skips
// the test where it cannot be mounted.
class CraftedMount {
public:
    // Needs the right to mount. mounted_ stays false where mount fails, and the test then skips.
    explicit CraftedMount(const std::string& path) : path_(path) {
        fs::create_directories(path_);
        mounted_ =
            runCommand({"mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", path_}).exitCode == 0;
    }
    // Unmounts only what it mounted, then removes the folder.
    ~CraftedMount() {
        if (mounted_) {
            runCommand({"umount", path_});
        }
        fs::remove(path_);
    }
    // Not copyable, so one mount is unmounted only once.
    CraftedMount(const CraftedMount&) = delete;
    CraftedMount& operator=(const CraftedMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// A drive whose label and mount path hold terminal control sequences cannot colour, retitle or
// clear the terminal through the list, the messages or the verdict; a redirected log keeps the
// path's bytes, to be compared.
TEST(EndToEnd, ControlSequencesFromADriveReachTheTerminalEscaped) {
    // A mount path that holds an escape byte; the pid keeps parallel tests apart.
    const std::string crafted = "/tmp/orvalin-\x1b[2J-" + std::to_string(::getpid());
    const CraftedMount mount(crafted);
    if (!mount.mounted()) {
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    // How the path must appear on the terminal: the escape byte written as \e.
    const std::string shown = "/tmp/orvalin-\\e[2J-" + std::to_string(::getpid());
    const CliResult listed = runCli({"--list"});
    EXPECT_THAT(listed.out, HasSubstr("  " + shown + "  "));
    // No raw escape byte reaches the list.
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);

    const CliResult run = runCli({crafted});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("PASS " + std::string{letterOf(crafted), ':'} + " (" + shown + ")"));
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    // The log on standard output keeps the path's raw bytes.
    EXPECT_THAT(run.out, HasSubstr("Testing \"" + crafted + "/"));
    for (const std::string& file : entriesOf(crafted)) {
        fs::remove(crafted + "/" + file);
    }
}

TEST(EndToEnd, AVolumeLabelOfControlSequencesIsListedEscaped) {
    ScratchVolume::Options options;
    options.kind = ScratchVolume::Kind::Ext4;
    // A label holding escape bytes and a bell byte.
    options.label = "\x1b[31mRED\x1b]0;X\a";
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        GTEST_SKIP() << "no ext4 volume: " << whyNot;
    }
    const CliResult listed = runCli({"--list"});
    // Each escape byte is listed as \e and the bell as \a, followed by the " (" that opens the
    // letter.
    EXPECT_THAT(listed.out, HasSubstr("\\e[31mRED\\e]0;X\\a ("));
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(listed.out.find('\a'), std::string::npos);
}

} // namespace
