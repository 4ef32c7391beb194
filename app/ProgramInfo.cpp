/*
 * Prints the version or the usage to out for a single info option and returns exit status 0;
 * anything else, extra arguments included, gives nullopt so the window starts.
 */
#include "ProgramInfo.h"

#include <string_view>

std::optional<int> answerInfoRequest(int argc, char** argv, std::FILE* out) {
    // Exactly one argument after the program name; "orvalin --help x" starts the window normally.
    if (argc != 2) {
        return std::nullopt;
    }
    const std::string_view request = argv[1];
    if (request == "--version") {
        // ORVALIN_VERSION must be a string literal macro for the %s.
        std::fprintf(out, "orvalin %s\n", ORVALIN_VERSION);
        return 0;
    }
    if (request == "--help" || request == "-h") {
        std::fputs(
            "Usage: orvalin [--help | --version]\n"
            "\n"
            "Opens Orvalin's window. Pick a drive and click Test: Orvalin fills the drive's\n"
            "free space with test files of 512-byte blocks, writes every block with 0x00\n"
            "and 0xFF, reads each back and compares it, and logs every I/O error and\n"
            "mismatch. Only free space is tested, so empty the drive first. The test files\n"
            "stay on the drive for you to remove.\n"
            "\n"
            "  --help     show this help\n"
            "  --version  show the version\n"
            "\n"
            "orvalin-cli runs the same test without a window.\n",
            out);
        return 0;
    }
    return std::nullopt;
}
