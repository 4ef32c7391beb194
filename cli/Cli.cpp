/*
 * Entry point of the command-line program. It parses the arguments, and a usage error goes to
 * standard error with the could-not-test exit code. Help, version and the drive list are printed
 * on standard output, and any other request is a test that runDrives carries out. Text that may
 * hold drive names or user input passes through terminalSafe before it reaches the terminal.
 */
#include "Cli.h"

#include "Arguments.h"
#include "DriveList.h"
#include "DriveRuns.h"
#include "SystemDrives.h"
#include "platform/SystemFileService.h"
#include "results/Verdict.h"
#include "util/TerminalText.h"

#include <cstdio>
#include <string>

namespace {

// Every usage error ends with CouldNotTest, the same exit code as a test that could not run.
int usageError(const std::string& message) {
    std::fprintf(stderr, "orvalin-cli: %s (see orvalin-cli --help)\n",
                 terminalSafe(message).c_str());
    return ExitCode::CouldNotTest;
}

// Also serves as the message sink of readSystemDrives while the drive table is read.
void message(const std::string& text) {
    std::fprintf(stderr, "orvalin-cli: %s\n", terminalSafe(text).c_str());
}

// Reads the drive table once, then asks a SystemFileService built on that table for each drive's
// size and free bytes. Returns NoErrors without exception, even when a query fails.
int listDrives() {
    const DriveTable table = readSystemDrives(message);
    SystemFileService files(table);
    for (const std::string& line : driveListLines(table.drives(), files)) {
        std::printf("%s\n", line.c_str());
    }
    return ExitCode::NoErrors;
}

// Returned whole so that runCli can write it to standard output with one fputs.
std::string helpText() {
    return "Usage: orvalin-cli [--report FILE] [--map MAP] [--force] DRIVE\n"
           "       orvalin-cli --log-dir DIR [--report FILE] [--map DIR/] [--force] DRIVE...\n"
           "       orvalin-cli --quick [--report FILE] [--map MAP] [--force] DRIVE\n"
           "       orvalin-cli --capacity [--log-dir DIR] [--report FILE] [--map MAP]\n"
           "                  [--force] DRIVE...\n"
           "       orvalin-cli --list | --help | --version\n"
           "\n"
           "Fills the free space of DRIVE with test files of 512-byte blocks, writes every\n"
           "block with 0x00 and 0xFF, reads each back and compares it, and prints the test\n"
           "log on standard output. Only free space is tested, so empty the drive first:\n"
           "on a fake drive, a fill overwrites the files on it. Where the drive holds\n"
           "files, a quick check (as --quick) looks for a fake first, and the fill does\n"
           "not start on one. The test files stay on the drive for you to remove.\n"
           "DRIVE is a drive letter (E or E:) from --list, or the mount path of a drive.\n"
           "\n"
           "  --log-dir DIR  test every DRIVE given at once, each drive's log in\n"
           "                 DIR/<label or letter>.log\n"
           "  --report FILE  write a JSON report of the run(s) to FILE at the end\n"
           "  --map MAP      draw a map of each drive at the end: write and read-back\n"
           "                 speed across the drive, failed blocks at their places;\n"
           "                 MAP is FILE.svg or FILE.png for one drive, or DIR/ for one\n"
           "                 map per drive in DIR/<label or letter>.svg\n"
           "  --force        test a drive that holds / or your home folder too\n"
           "  --no-quick-look  fill a drive that holds files without a quick check for a\n"
           "                 fake first; on a fake, the fill overwrites those files\n"
           "  --quick        check in minutes whether DRIVE holds what it claims: samples\n"
           "                 over its free space, read back; the full test stays the\n"
           "                 thorough one; its files are removed at the end\n"
           "  --capacity     find out how much the drive really holds: every block gets\n"
           "                 content of its own, and once the drive is full all of it is\n"
           "                 read back; ranges of blocks that lost their data are logged,\n"
           "                 with where overwritten data went, then the bytes that hold\n"
           "                 their data, the bytes lost and the capacity as measured\n"
           "  --list         show the drives: letter, name, mount path, size and free bytes\n"
           "  --help         show this help\n"
           "  --version      show the version\n"
           "\n"
           "Standard error gets the messages and, once a drive's run has ended, its verdict:\n"
           "PASS, FAIL, STOPPED or NOT TESTED and what it rests on. On a terminal it also\n"
           "shows a progress line per drive. Ctrl-C or SIGTERM stops every test at its next\n"
           "block; the closing lines are still printed.\n"
           "\n"
           "Exit status: 0 no errors found, 1 errors found, 2 could not test (or nothing\n"
           "was tested, or the drive went away), 130 stopped by Ctrl-C (SIGINT), 143\n"
           "stopped by SIGTERM; with several drives, the worst of them.\n";
}

} // namespace

int runCli(const std::vector<std::string>& args) {
    // Errors are checked before the action, so a mix such as "--list E:" fails as a usage error
    // instead of listing.
    const CliArguments arguments = parseArguments(args);
    if (!arguments.error.empty()) {
        return usageError(arguments.error);
    }
    // Test is the default action of CliArguments, so every valid command line without --list,
    // --help or --version reaches runDrives.
    switch (arguments.action) {
    case CliAction::Help:
        std::fputs(helpText().c_str(), stdout);
        return ExitCode::NoErrors;
    case CliAction::Version:
        std::printf("orvalin-cli %s\n", ORVALIN_VERSION);
        return ExitCode::NoErrors;
    case CliAction::List:
        return listDrives();
    case CliAction::Test:
        break;
    }
    return runDrives(arguments);
}
