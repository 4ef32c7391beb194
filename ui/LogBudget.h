#pragma once

#include <cstdint>
#include <string_view>

// How many error lines the window's log shows. While there are few, every one; past a limit,
// one line saying that the rest are counted but not shown, so that a dying drive cannot make
// the log exhaust memory or stall the window. The run's counts and summary stay whole.
class LogBudget {
public:
    static constexpr std::int64_t PerFile = 10000;
    static constexpr std::int64_t PerRun = 50000;
    static constexpr std::string_view FileNotice =
        "Further error lines of this file are counted but not shown";
    static constexpr std::string_view RunNotice =
        "Further error lines of this run are counted but not shown";

    // What an error line becomes: itself, one of the notices in its place, or nothing.
    enum class Show { Line, FileNotice, RunNotice, Nothing };

    // A new run's log.
    void clear() { *this = LogBudget(); }
    // Any other line: the error lines after it belong to the next file.
    void otherLine() {
        inFile_ = 0;
        fileNoticeShown_ = false;
    }
    Show errorLine();

private:
    std::int64_t inFile_ = 0;
    std::int64_t shownInRun_ = 0;
    bool fileNoticeShown_ = false;
    bool runNoticeShown_ = false;
};
