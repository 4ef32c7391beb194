#pragma once

#include <string>
#include <vector>

enum class CliAction { Test, List, Help, Version };

// What the command line asks for. drives are the drives as given (letters or mount paths), set
// for Test only. error is one line for the user when the command line cannot be used.
struct CliArguments {
    CliAction action = CliAction::Test;
    std::vector<std::string> drives;
    std::string logDir;       // --log-dir: each drive's log goes to a file there
    std::string reportPath;   // --report: where the JSON report goes
    std::string mapPath;      // --map: the SVG map's file, or with a trailing '/' their folder
    bool force = false;       // --force: the system's own drives may be tested
    bool quick = false;       // --quick: sample the drive's capacity instead of filling it
    bool capacity = false;    // --capacity: the capacity test instead of the plain run
    bool noQuickLook = false; // --no-quick-look: fill a drive that holds files without a look
    std::string error;
};

// Reads the arguments that follow the program name: one or more drives (several only with
// --log-dir, since standard output holds one log), or exactly one of --list, --help (-h) and
// --version. --log-dir, --report and --map take a value, as the next argument or after "=";
// several drives need --map to name a folder (a trailing '/'). "--" makes
// every later argument a drive, even one starting with '-'.
CliArguments parseArguments(const std::vector<std::string>& args);
