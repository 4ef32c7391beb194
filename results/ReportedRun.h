#pragma once

#include "RunRecorder.h"
#include "Verdict.h"
#include "engine/DriveRun.h"
#include "platform/DeviceIdentity.h"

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
    // What the quick look before a fill found; nullptr where none was taken.
    const QuickFindings* quickLook = nullptr;
    // The user's files the drive changed during the run; nullptr for none watched.
    const std::vector<std::string>* changedFiles = nullptr;
    std::int64_t sizeBytes = -1;
    std::int64_t freeBefore = -1;
    std::int64_t freeAfter = -1;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};
