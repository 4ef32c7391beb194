#pragma once

#include "RunRecorder.h"
#include "Verdict.h"
#include "engine/DriveRun.h"
#include "platform/DeviceIdentity.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// What the report says of a drive beyond its run.
struct DriveDescription {
    char letter = '\0';
    std::string mountPath;
    std::string label;
    std::string fileSystem;
    std::string source;
    DeviceIdentity identity;
};

// A drive's run once it has ended, as the report tells it: what the command line and the window
// both keep of it.
struct ReportedRun {
    RunKind kind = RunKind::Plain;
    std::string driveName; // "E: (/media/ann/STICK)", as the verdict line names the drive
    const RunRecorder* recorder = nullptr;
    const RunResult* result = nullptr;
    RunFacts facts;
    Verdict verdict;
    bool refused = false; // the quick check refused the drive before it began
    std::int64_t sizeBytes = -1;
    std::int64_t freeBefore = -1;
    std::int64_t freeAfter = -1;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// One drive's part of the report: the drive, the mode, the verdict and times; for a run that
// fills the drive each test file with its failed blocks, totals, speeds and the speeds of each
// 64 MiB zone, and the capacity test's findings; for the quick check its samples and the
// capacity found. The README lists the fields. The window saves it alone with runReport.
nlohmann::json driveReport(const DriveDescription& drive, const ReportedRun& run);

// The whole report: the program's version and the drives in the order given.
nlohmann::json runReport(std::string_view version, std::vector<nlohmann::json> drives);

// "2026-12-12T18:05:26Z"
std::string utcTimeText(std::chrono::system_clock::time_point time);
