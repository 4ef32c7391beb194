/*
 * Times a program through runTool from just before the call, so start-up counts; a non-zero exit
 * status throws instead of giving a time.
 */
#include "TimedProgram.h"

#include "BenchResult.h"
#include "testbed/ChildProcess.h"

#include <stdexcept>

double timeProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout,
                   std::string* output) {
    const auto start = std::chrono::steady_clock::now();
    const ToolResult result = runTool(argv, timeout);
    if (result.exitCode != 0) {
        throw std::runtime_error(argv[0] + " failed: " + result.output);
    }
    if (output != nullptr) {
        *output = result.output;
    }
    return secondsSince(start);
}
