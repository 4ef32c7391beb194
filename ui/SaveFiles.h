#pragma once

#include <QSize>
#include <QString>

#include <string_view>

// Writing the drive map and its run's report to files. Each throws ExplainedError, naming the
// file and the system's reason, when the file cannot be written.

// The text as it is: the SVG picture, or the JSON report.
void saveText(const QString& path, std::string_view text);

// The SVG picture as a PNG image of the given size.
void savePng(const QString& path, std::string_view svg, QSize size);
