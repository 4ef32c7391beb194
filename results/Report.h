#pragma once

#include "ReportedRun.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// One drive's part of the report: the drive, the mode, the verdict and times; for a run that
// fills the drive each test file with its failed blocks, totals, speeds and the speeds of each
// 64 MiB zone, and the capacity test's findings; for the quick check its samples and the
// capacity found. The README lists the fields. The window saves it alone with runReport.
nlohmann::json driveReport(const DriveDescription& drive, const ReportedRun& run);

// The whole report: the program's version and the drives in the order given.
nlohmann::json runReport(std::string_view version, std::vector<nlohmann::json> drives);

// "2026-12-12T18:05:26Z"
std::string utcTimeText(std::chrono::system_clock::time_point time);
