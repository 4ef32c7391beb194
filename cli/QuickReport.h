#pragma once

#include "DriveTable.h"
#include "QuickTexts.h"
#include "Verdict.h"

#include <cstdio>
#include <string>

// The JSON report of a quick check (--report), in the same frame as the full test's: the
// program's version and one drive, whose "quick" part holds the samples, the capacity found and
// what was written. Opened before the check, so that a report that cannot be written stops the
// check from starting.
class QuickReport {
public:
    // path empty: no report is asked for.
    explicit QuickReport(const std::string& path);
    ~QuickReport();
    QuickReport(const QuickReport&) = delete;
    QuickReport& operator=(const QuickReport&) = delete;

    bool opened() const { return path_.empty() || file_ != nullptr; }
    // Writes the report; outcome is nullptr when the check did not start. True when written in
    // full or none was asked for.
    bool write(const Drive& drive, const Verdict& verdict, const QuickOutcome* outcome);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};
