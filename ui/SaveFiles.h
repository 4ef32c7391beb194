#pragma once

#include <QString>

#include <string_view>

// Writing the drive map and its run's report to files. Each throws ExplainedError, naming the
// file and the system's reason, when the file cannot be written.

// The bytes as they are: the SVG or PNG picture, or the JSON report.
void saveText(const QString& path, std::string_view text);
