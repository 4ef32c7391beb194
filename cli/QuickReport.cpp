/*
 * Writes the JSON report of a quick check. The constructor opens the file at once, so the caller
 * can test opened() before the check starts. write builds one drive entry, wraps it in the same
 * run frame as the full test's report, and writes it out whole. The destructor closes the file.
 * With an empty path nothing is opened, and write only returns success.
 */
#include "QuickReport.h"

#include "Report.h"
#include "VolumeLabels.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The letter, a colon and the mount path in brackets, as the verdict line names the drive.
std::string driveName(const Drive& drive) {
    return std::string{drive.letter, ':'} + " (" + drive.mountPath + ")";
}

json quickJson(const QuickOutcome& outcome) {
    const QuickResult& result = outcome.result;
    // The bounds come from capacityBounds, so the report's figures match those in the verdict
    // text.
    const CapacityBounds bounds = capacityBounds(outcome);
    return {{"samples", result.samples},
            {"samplesLost", result.lost},
            {"claimedBytes", outcome.claimedBytes},
            {"usableBytesAtLeast", bounds.low},
            {"usableBytesAtMost", bounds.high ? json(*bounds.high) : json(nullptr)},
            {"positions", outcome.deviceOffsets ? "device offset" : "allocation order"},
            {"reservedBytes", outcome.spanBytes},
            {"bytesWritten", result.bytesWritten},
            {"rounds", result.rounds}};
}

} // namespace

QuickReport::QuickReport(const std::string& path) : path_(path) {
    if (!path_.empty()) {
        file_ = std::fopen(path_.c_str(), "w");
    }
}

QuickReport::~QuickReport() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool QuickReport::write(const Drive& drive, const Verdict& verdict, const QuickOutcome* outcome) {
    // No open file means no report was asked for, which counts as success; a failed open has
    // already shown through opened().
    if (file_ == nullptr) {
        return true;
    }
    const std::string label = volumeLabelOf(drive.source);
    json entry = {{"drive",
                   {{"letter", std::string{drive.letter}},
                    {"mountPath", drive.mountPath},
                    {"label", label.empty() ? json(nullptr) : json(label)},
                    {"fileSystem", drive.fileSystem},
                    {"device", drive.source.empty() ? json(nullptr) : json(drive.source)}}},
                  {"mode", "quick"},
                  {"verdict", verdictWord(verdict.kind)},
                  {"exitStatus", verdict.exitCode},
                  {"verdictLine", verdictLine(verdict, driveName(drive))},
                  {"seconds", outcome ? json(outcome->seconds) : json(0)},
                  {"quick", outcome ? quickJson(*outcome) : json(nullptr)}};
    json drives = json::array();
    drives.push_back(std::move(entry));
    const std::string text = runReport(ORVALIN_VERSION, drives).dump(2) + "\n";
    // Both the full byte count and the flush must succeed, so an error that only appears at flush
    // still returns false.
    return std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
           std::fflush(file_) == 0;
}
