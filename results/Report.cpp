/*
 * Turns one drive's finished run into report JSON with nlohmann::json. driveReport first sets the
 * drive, mode, verdict, times and changed files, then branches on the run kind. A quick check adds
 * only its findings. A fill adds files, totals, speeds and zones from the recorder, plus an
 * optional quick look, and a capacity run also adds its capacity figures. runReport wraps the
 * per-drive entries. Empty texts and unknown rates become JSON null, not empty strings or zeros.
 */
#include "Report.h"

#include "QuickTexts.h"
#include "RunTexts.h"

#include <cstdio>

namespace {

using nlohmann::json;

// An empty text is reported as null, so a missing label or serial reads as absent rather than as
// an empty string.
json optionalText(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}

// Speeds are truncated to whole bytes per second, so 1,500 bytes in 2 s gives 750. rate gives
// nullopt when bytes or seconds are not positive, and that becomes null.
json optionalRate(std::int64_t bytes, double seconds) {
    const std::optional<double> value = rate(bytes, seconds);
    return value ? json(static_cast<std::int64_t>(*value)) : json(nullptr);
}

json driveJson(const DriveDescription& drive, const ReportedRun& result) {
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

// Takes the whole file list so that blocks holding another file's data can name that file by its
// path.
json failureJson(const FailedBlocks& failed, const std::vector<FileRecord>& files) {
    json entry = {{"block", failed.block},
                  {"blocks", failed.blocks},
                  {"code", failed.code},
                  {"phase", phaseName(failed.phase)}};
    if (!failed.fault.empty()) {
        entry["fault"] = failed.fault;
    }
    // holdsFileNumber counts from 1, so file 3 is files[2]. A number past the list still adds the
    // holds entry, but with a null path; a number below 1 adds no holds entry.
    if (failed.holdsFileNumber >= 1) {
        const auto holder = static_cast<std::size_t>(failed.holdsFileNumber);
        entry["holds"] = {
            {"path", holder <= files.size() ? json(files[holder - 1].path) : json(nullptr)},
            {"block", failed.holdsBlock}};
    }
    return entry;
}

// Failures keep the record's own order, and failuresNotListed is passed on as the record holds it.
json fileJson(const FileRecord& file, const std::vector<FileRecord>& files) {
    json failures = json::array();
    for (const FailedBlocks& failed : file.failures) {
        failures.push_back(failureJson(failed, files));
    }
    return {{"path", file.path},
            {"bytesTested", file.bytes},
            {"failures", std::move(failures)},
            {"failuresNotListed", file.failuresNotListed}};
}

// What the capacity test's summary says after its counts.
json capacityJson(const CapacityFigures& capacity) {
    // Before read-back all three figures are unknown, so they are null rather than zero.
    if (!capacity.readBackDone) {
        return {{"bytesGood", nullptr}, {"bytesLost", nullptr}, {"realCapacityBytes", nullptr}};
    }
    // Real capacity is the good bytes plus what was used before the run, so it needs the
    // overwritten point and a usedBefore of zero or more. For example, 7,000,000,000 good plus
    // 500,000,000 used gives 7,500,000,000.
    const bool measured = capacity.overwrittenFound && capacity.usedBefore >= 0;
    return {{"bytesGood", capacity.goodBytes},
            {"bytesLost", capacity.lostBytes},
            {"realCapacityBytes",
             measured ? json(capacity.goodBytes + capacity.usedBefore) : json(nullptr)}};
}

json quickJson(const QuickFindings& findings) {
    const QuickResult& result = findings.result;
    // The high bound is nullopt when every sample held, and it is written as null.
    const CapacityBounds bounds = capacityBounds(findings);
    return {{"samples", result.samples},
            {"samplesLost", result.lost},
            {"claimedBytes", findings.claimedBytes},
            {"usableBytesAtLeast", bounds.low},
            {"usableBytesAtMost", bounds.high ? json(*bounds.high) : json(nullptr)},
            {"positions", findings.deviceOffsets ? "device offset" : "allocation order"},
            {"reservedBytes", findings.reservedBytes},
            {"spanBytes", findings.spanBytes},
            {"bytesWritten", result.bytesWritten},
            {"pushedBytes", result.pushedBytes},
            {"lossShownAfterPushBytes",
             result.lossShownAfter ? json(*result.lossShownAfter) : json(nullptr)},
            {"rounds", result.rounds}};
}

// Plain runs, and any value not listed, are reported as full.
std::string_view modeName(RunKind kind) {
    switch (kind) {
    case RunKind::Capacity:
        return "capacity";
    case RunKind::Quick:
        return "quick";
    case RunKind::Plain:
        break;
    }
    return "full";
}

// The zones the map draws, with the same figures.
json zonesJson(const RunRecorder& recorder) {
    // shownZones merges recorder zones in groups, as the map draws them. Each offset is the index
    // times the merged size, so zone 2 of 128 MiB zones starts at 256 MiB.
    const ShownZones shown = shownZones(recorder.zones(), recorder.zoneBytes());
    json list = json::array();
    for (std::size_t i = 0; i < shown.zones.size(); ++i) {
        const ZoneFigures& zone = shown.zones[i];
        list.push_back({{"offset", static_cast<std::int64_t>(i) * shown.zoneBytes},
                        {"bytes", shown.zoneBytes},
                        {"bytesWritten", zone.bytesWritten},
                        {"writeBytesPerSecond", optionalRate(zone.bytesWritten, zone.writeSeconds)},
                        {"bytesRead", zone.bytesRead},
                        {"readBytesPerSecond", optionalRate(zone.bytesRead, zone.readSeconds)}});
    }
    return list;
}

} // namespace

// Uses the C++20 calendar types: it floors to whole seconds and splits the result into a day and a
// time of day, so fractions are dropped, not rounded. The 32-byte buffer holds the 20 characters
// and the terminator.
std::string utcTimeText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const sys_seconds second = floor<seconds>(time);
    const sys_days day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss clock{second - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

namespace {

// The files, totals, speeds and zones of a run that fills the drive.
void addFillFigures(json& entry, const ReportedRun& run) {
    const RunFacts& facts = run.facts;
    json files = json::array();
    json zones = json::array();
    // Without a recorder, files and zones stay empty arrays, while totals and speeds still come
    // from the facts.
    if (run.recorder != nullptr) {
        for (const FileRecord& file : run.recorder->files()) {
            // Each file gets the whole list so its failures can name the files whose data they
            // hold.
            files.push_back(fileJson(file, run.recorder->files()));
        }
        zones = zonesJson(*run.recorder);
    }
    entry["files"] = std::move(files);
    entry["totals"] = {{"bytesTested", facts.bytesTested},
                       {"bytesVerified", facts.bytesVerified},
                       {"errors", facts.errors},
                       {"errorLines", facts.errorLines},
                       {"ioErrorLines", facts.ioErrorLines}};
    entry["writeBytesPerSecond"] = optionalRate(facts.bytesTested, facts.writeSeconds);
    entry["readBytesPerSecond"] = optionalRate(facts.bytesVerified, facts.readSeconds);
    entry["zones"] = std::move(zones);
}

} // namespace

json driveReport(const DriveDescription& drive, const ReportedRun& run) {
    const RunFacts& facts = run.facts;
    json entry = {
        {"drive", driveJson(drive, run)},
        {"mode", modeName(run.kind)},
        {"verdict", verdictWord(run.verdict.kind)},
        {"exitStatus", run.verdict.exitCode},
        {"verdictLine", verdictLine(run.verdict, run.driveName)},
        {"driveWentAway", facts.driveGone},
        {"started", utcTimeText(run.started)},
        {"ended", utcTimeText(run.ended)},
        {"seconds", facts.seconds},
        {"changedFiles", run.changedFiles != nullptr ? json(*run.changedFiles) : json::array()}};
    // A run with no result reads a default RunResult, so result.quick and result.capacity can
    // always be read.
    const RunResult none;
    const RunResult& result = run.result != nullptr ? *run.result : none;
    // A quick check returns early: it has no fill figures. A drive the check refused before it
    // began reports quick as null.
    if (run.kind == RunKind::Quick) {
        entry["quick"] = run.refused ? json(nullptr) : quickJson(result.quick);
        return entry;
    }
    addFillFigures(entry, run);
    // quickLook is null when no quick look preceded the fill.
    entry["quickLook"] = run.quickLook != nullptr ? quickJson(*run.quickLook) : json(nullptr);
    // Only capacity runs carry the capacity key; plain fills leave it out.
    if (run.kind == RunKind::Capacity) {
        entry["capacity"] = capacityJson(result.capacity);
    }
    return entry;
}

// Drives keep the order they are given in, next to the version string.
json runReport(std::string_view version, std::vector<json> drives) {
    return {{"orvalin", version}, {"drives", std::move(drives)}};
}
