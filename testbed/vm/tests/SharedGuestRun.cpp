/*
 * Implements the shared boot and the readers of its result files. get prepends a prelude that
 * sources the guest script and sets CLI and FILE_MAP from build-time macros, then runs the command
 * once. testFilesOf joins a case's "files" list with each file's ".map" extents. numberIn, linesOf
 * and excerpt read single values and logs for the tests' checks and messages.
 */
#include "SharedGuestRun.h"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

std::string quoted(const std::string& text) {
    // Single quotes make the shell take the path literally, spaces included.
    return "'" + text + "'";
}

std::vector<Extent> extentsIn(const std::string& map) {
    std::vector<Extent> extents;
    std::istringstream in(map);
    // Reads whitespace-separated triples until one fails. "0 100 8\n8 300 8" gives two extents; a
    // trailing incomplete triple is dropped.
    for (Extent extent; in >> extent.logical >> extent.physical >> extent.length;) {
        extents.push_back(extent);
    }
    return extents;
}

} // namespace

SharedGuestRun::SharedGuestRun(std::string command, std::chrono::seconds limit)
    : command_(std::move(command)), limit_(limit) {}

const GuestRun& SharedGuestRun::get() {
    // call_once makes concurrent first callers wait for one boot. The catch keeps the lambda from
    // throwing, so it counts as done and no later call boots again.
    std::call_once(once_, [this] {
        const std::string prelude = ". " + quoted(ORVALIN_VM_GUEST_STICKS) +
                                    "\nCLI=" + quoted(ORVALIN_CLI_PATH) +
                                    "\nFILE_MAP=" + quoted(ORVALIN_VM_FILE_MAP) + "\n";
        try {
            run_ = GuestMachine::run(prelude + command_, limit_);
        } catch (const std::exception& error) {
            run_.output = std::string("cannot run the guest: ") + error.what();
        }
    });
    return run_;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each '\n'. A final line end adds no empty entry, while "a\n\nb" gives three
    // lines.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<TestFileFacts> testFilesOf(const GuestRun& run, const std::string& caseName) {
    std::vector<TestFileFacts> files;
    for (const std::string& line : linesOf(run.file(caseName + "/files"))) {
        std::istringstream in(line);
        TestFileFacts facts;
        in >> facts.name >> facts.bytes;
        // The extents come from "<case>/<name>.map".
        facts.extents = extentsIn(run.file(caseName + "/" + facts.name + ".map"));
        files.push_back(facts);
    }
    return files;
}

std::string excerpt(const std::string& log) {
    constexpr std::size_t Shown = 20;
    const std::vector<std::string> lines = linesOf(log);
    // With 40 lines or fewer, the log is returned as it was given, line ends included.
    if (lines.size() <= 2 * Shown) {
        return log;
    }
    std::string text;
    for (std::size_t i = 0; i < Shown; ++i) {
        text += lines[i] + "\n";
    }
    text += "... " + std::to_string(lines.size() - 2 * Shown) + " lines ...\n";
    for (std::size_t i = lines.size() - Shown; i < lines.size(); ++i) {
        text += lines[i] + "\n";
    }
    return text;
}

std::optional<std::int64_t> numberIn(const GuestRun& run, const std::string& name) {
    std::istringstream in(run.file(name));
    std::int64_t number = 0;
    // Leading whitespace is skipped and trailing text ignored, so "1\n" gives 1. An empty or
    // non-numeric file gives nullopt.
    if (in >> number) {
        return number;
    }
    return std::nullopt;
}
