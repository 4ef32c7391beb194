/*
 * Returns the program's arguments without argv[0].
 */
#include "platform/ProgramArguments.h"

std::vector<std::string> programArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}
