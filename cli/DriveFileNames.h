#pragma once

#include "results/ReportedRun.h"

#include <string>
#include <vector>

// "folder/<label or letter><extension>" for each drive, the names unique among them: control bytes
// and characters no file name may hold become '_', and a second drive of the same name, or a label
// starting with '.', gets "-<letter>" added.
std::vector<std::string> driveFilePaths(const std::string& folder,
                                        const std::vector<DriveDescription>& drives,
                                        const std::string& extension);
