/*
 * Drives the Test handler on a faulty volume under a deadline that pulls the device out if the run
 * hangs, and records how and when the run ended. The helpers pick error blocks and closing lines
 * out of a run's log.
 */
#include "VolumeRun.h"

#include "engine/IoException.h"
#include "testbed/Deadline.h"
#include "util/IntToStrWithCommas.h"

#include <algorithm>

namespace {

// The clock the runs read; their first test file is named from it.
constexpr const char* TimeText = "1:08:05 PM";
// The name the run gives its first file when its clock reads TimeText; the two must change
// together.
constexpr const char* FirstFileName = "1-08-05_PM.XXX";

} // namespace

VolumeRun::VolumeRun(FaultyVolume& volume)
    : volume_(volume), files_(volume.table()),
      runner_(window, files_, [] { return std::string(TimeText); }) {}

void VolumeRun::run(std::chrono::seconds limit) {
    // If the limit passes, the volume is pulled out so that the blocked run fails and returns.
    const Deadline deadline(limit, [this] { volume_.pullOut(); });
    try {
        runner_.TestButtonClick();
    } catch (const IoException& error) {
        exceptionCode = error.code();
    }
    // Stamped after the handler returns, so a test can measure how long an abort took to end the
    // run.
    returned = std::chrono::steady_clock::now();
    hung = deadline.expired();
}

std::string VolumeRun::firstFilePath() const {
    return volume_.mountPath() + "/" + FirstFileName;
}

// Reads the number straight after the prefix; std::stoll throws if no digits follow it.
std::vector<std::int64_t> blocksOf(const std::vector<std::string>& log, const std::string& prefix) {
    std::vector<std::int64_t> blocks;
    for (const std::string& line : linesStartingWith(log, prefix)) {
        blocks.push_back(std::stoll(line.substr(prefix.size())));
    }
    return blocks;
}

std::vector<std::string> linesStartingWith(const std::vector<std::string>& log,
                                           const std::string& prefix) {
    std::vector<std::string> lines;
    // copy_if keeps the log order.
    std::copy_if(log.begin(), log.end(), std::back_inserter(lines),
                 [&prefix](const std::string& line) { return line.starts_with(prefix); });
    return lines;
}

// A line holding a single space comes before "Finished Testing".
std::vector<std::string> closingLines(std::int64_t errors, std::int64_t bytes) {
    return {" ", "Finished Testing", std::to_string(errors) + " errors",
            IntToStrWithCommas(bytes) + " bytes tested"};
}
