#pragma once

#include <string>
#include <vector>

// The command line's arguments after the program's name, in UTF-8. On Windows they are taken
// from the wide command line: argv holds them in the ANSI code page, which loses letters.
std::vector<std::string> programArguments(int argc, char** argv);
