/*
 * Each error line is checked against the run's limit first, then the file's; only lines actually
 * shown count towards either limit.
 */
#include "LogBudget.h"

LogBudget::Show LogBudget::errorLine() {
    if (runNoticeShown_) {
        return Show::Nothing;
    }
    if (shownInRun_ == PerRun) {
        runNoticeShown_ = true;
        return Show::RunNotice;
    }
    // With PerFile at 10000, a file's 10,001st error line becomes the file notice and its later
    // ones nothing, until otherLine starts a new file.
    if (inFile_ == PerFile) {
        const bool first = !fileNoticeShown_;
        fileNoticeShown_ = true;
        return first ? Show::FileNotice : Show::Nothing;
    }
    ++inFile_;
    ++shownInRun_;
    return Show::Line;
}
