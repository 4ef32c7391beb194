/*
 * Builds the JSON report of full tests. driveReport takes a finished DriveTest and gathers the
 * drive's description, per-file failures, totals, verdict, UTC start and end times, rates and
 * per-zone figures. runReport wraps a list of such entries with the program's version. Empty texts
 * become null, and so do rates that rate cannot give, so readers see absent values rather than
 * empty strings.
 */
#include "Report.h"

#include "RunTexts.h"

#include <ctime>

namespace {

using nlohmann::json;

json optionalText(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}

// A rate is cut to whole bytes per second, or null when rate returns no value.
json optionalRate(std::int64_t bytes, double seconds) {
    const std::optional<double> value = rate(bytes, seconds);
    return value ? json(static_cast<std::int64_t>(*value)) : json(nullptr);
}

json driveJson(const DriveDescription& drive, const DriveResult& result) {
    return {{"letter", std::string{drive.letter}},
            {"mountPath", drive.mountPath},
            {"label", optionalText(drive.label)},
            {"fileSystem", drive.fileSystem},
            {"device", optionalText(drive.source)},
            {"sizeBytes", result.sizeBytes},
            {"freeBytesBefore", result.freeBefore},
            {"freeBytesAfter", result.freeAfter},
            {"vendor", optionalText(drive.identity.vendor)},
            {"model", optionalText(drive.identity.model)},
            {"serial", optionalText(drive.identity.serial)}};
}

json fileJson(const FileRecord& file) {
    json failures = json::array();
    for (const FailedBlocks& failed : file.failures) {
        // Each failed range gives its first block, its block count, its result code and the name
        // of the phase it failed in.
        failures.push_back({{"block", failed.block},
                            {"blocks", failed.blocks},
                            {"code", failed.code},
                            {"phase", phaseName(failed.phase)}});
    }
    return {{"path", file.path},
            {"bytesTested", file.bytes},
            {"failures", std::move(failures)},
            {"failuresNotListed", file.failuresNotListed}};
}

json zonesJson(const std::vector<ZoneFigures>& zones) {
    json list = json::array();
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const ZoneFigures& zone = zones[i];
        // A zone's offset comes from its index, so zones are listed in order from offset 0; the
        // third zone starts at 2 × ZoneBytes.
        list.push_back({{"offset", static_cast<std::int64_t>(i) * RunRecorder::ZoneBytes},
                        {"bytesWritten", zone.bytesWritten},
                        {"writeBytesPerSecond", optionalRate(zone.bytesWritten, zone.writeSeconds)},
                        {"bytesRead", zone.bytesRead},
                        {"readBytesPerSecond", optionalRate(zone.bytesRead, zone.readSeconds)}});
    }
    return list;
}

} // namespace

std::string utcTimeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    // gmtime_r fills the parts in UTC, which is why the format ends in Z; the 32-byte buffer holds
    // the 20-character text.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

json driveReport(const DriveDescription& drive, const DriveTest& test) {
    // Reads the finished test's result, recorder and verdict once; the same verdict supplies the
    // word, the exit status and the line.
    const DriveResult& result = test.result();
    const RunFacts& facts = result.facts;
    const RunRecorder& recorder = test.recorder();
    const Verdict verdict = test.verdict();
    json files = json::array();
    for (const FileRecord& file : recorder.files()) {
        files.push_back(fileJson(file));
    }
    return {{"drive", driveJson(drive, result)},
            {"files", std::move(files)},
            {"totals",
             {{"bytesTested", facts.bytesTested},
              {"bytesVerified", facts.bytesVerified},
              {"errors", recorder.figures().errorCount},
              {"errorLines", facts.errorLines},
              {"ioErrorLines", recorder.figures().ioErrorLines}}},
            {"verdict", verdictWord(verdict.kind)},
            {"exitStatus", verdict.exitCode},
            {"verdictLine", verdictLine(verdict, test.setup().name)},
            {"driveWentAway", facts.driveGone},
            {"started", utcTimeText(result.started)},
            {"ended", utcTimeText(result.ended)},
            {"seconds", facts.seconds},
            {"writeBytesPerSecond", optionalRate(facts.bytesTested, facts.writeSeconds)},
            {"readBytesPerSecond", optionalRate(facts.bytesVerified, facts.readSeconds)},
            {"zones", zonesJson(recorder.zones())}};
}

json runReport(std::string_view version, std::vector<json> drives) {
    // The top-level object holds the version under the program's own key and the drives array,
    // which is moved in.
    return {{"orvalin", version}, {"drives", std::move(drives)}};
}
