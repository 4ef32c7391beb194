// What a test run does to the window.
#include "DriveCombo.h"
#include "FileListBox.h"
#include "RunTitle.h"
#include "TForm1.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

// Resetting the budget along with the text gives a new run's errors the full per-file and per-run
// allowance again.
void TForm1::clearLog() {
    Memo1->clear();
    logBudget_.clear();
}

// This ends the current file's error count; unlike an error line, it is appended without scrolling
// the log.
void TForm1::addLogLine(std::string_view line) {
    logBudget_.otherLine();
    appendToMemo(line);
}

void TForm1::addErrorLine(std::string_view line) {
    switch (logBudget_.errorLine()) {
    case LogBudget::Show::Line:
        appendToMemo(line);
        break;
    case LogBudget::Show::FileNotice:
        appendToMemo(LogBudget::FileNotice);
        break;
    case LogBudget::Show::RunNotice:
        appendToMemo(LogBudget::RunNotice);
        break;
    // Once the run notice is out, error lines leave both the memo and its scroll position
    // untouched.
    case LogBudget::Show::Nothing:
        return;
    }
    scrollLogToEnd();
}

void TForm1::appendToMemo(std::string_view line) {
    // The length is passed explicitly because a string_view need not end in a null.
    Memo1->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

void TForm1::scrollLogToEnd() {
    QTextCursor caret = Memo1->textCursor();
    caret.movePosition(QTextCursor::End);
    Memo1->setTextCursor(caret);
    Memo1->ensureCursorVisible();
}

void TForm1::setStatus1(std::string_view text) {
    status1_.set(text);
}

void TForm1::setStatus2(std::string_view text) {
    status2_.set(text);
}

void TForm1::setAbortEnabled(bool enabled) {
    AbortButton->setEnabled(enabled);
}

void TForm1::processEvents() {
    const EventPacer::Clock::time_point now = EventPacer::Clock::now();
    // Labels and event processing each have their own due time, so the status texts can refresh
    // without events being processed, or the reverse.
    if (pacer_.labelsDue(now)) {
        showStatusNow();
    }
    if (pacer_.eventsDue(now)) {
        QCoreApplication::processEvents();
    }
}

void TForm1::showStatusNow() {
    status1_.flush();
    status2_.flush();
    if (running_) {
        setWindowTitle(runTitle(figures_, session_->kind()));
    }
}

void TForm1::refreshFileList() {
    FileLB->Refresh();
}

char TForm1::drive() const {
    return DriveCB->Drive();
}
