/*
 * Returns the program's arguments in UTF-8, leaving out the program name.
 */
#include "platform/ProgramArguments.h"

#include "Wide.h"

#include <windows.h>

#include <shellapi.h>

std::vector<std::string> programArguments(int argc, char** argv) {
    int count = 0;
    // The command line is read again in UTF-16 so that characters outside the ANSI code page are
    // kept.
    wchar_t** wideArguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wideArguments == nullptr) {
        return {argv + 1, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(narrow(wideArguments[i]));
    }
    // The array from CommandLineToArgvW is freed with LocalFree.
    LocalFree(wideArguments);
    return arguments;
}
