// How the window starts its runs and tells what they came to.
#include "ExplainedError.h"
#include "FormTexts.h"
#include "PlainText.h"
#include "RunStatus.h"
#include "RunTitle.h"
#include "TForm1.h"
#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "platform/QuickReservation.h"
#include "results/FailureText.h"
#include "results/QuickTexts.h"
#include "results/RecordedFacts.h"

#include <QMessageBox>

#include <chrono>
#include <optional>

void TForm1::startRun(RunKind kind) {
    const char letter = drive();
    if (runner_.running() || !answersForRun(letter) ||
        (kind == RunKind::Quick && !quickMayStart(letter))) {
        return;
    }
    recorder_ = std::make_unique<RunRecorder>();
    runLetter_ = letter;
    verdictLine_.clear();
    stoppedByUser_ = false;
    runKind_ = kind;
    setToolTip({});
    reportRunStarted(kind, letter);
    followRunOnMap(true);
    const auto start = RunRecorder::Clock::now();
    const auto seconds = [start] {
        return std::chrono::duration<double>(RunRecorder::Clock::now() - start).count();
    };
    try {
        runner_.start(kind);
    } catch (const DriveInUse&) {
        // Nothing ran: the error box says whose run has the drive.
        showRunEnded();
        followRunOnMap(false);
        throw;
    } catch (const IoException& error) {
        showRunEnded();
        tellVerdict(kind, letter, error.code(), seconds());
        followRunOnMap(false);
        const Drive* chosen = drives_.find(letter);
        const int systemError = systemErrorOn(chosen ? chosen->mountPath : "", error.code());
        throw ExplainedError(error.what(), systemReason(systemError));
    }
    showRunEnded();
    tellVerdict(kind, letter, std::nullopt, seconds());
    followRunOnMap(false);
}

// A run on a drive whose root did not answer would hold the window as long as the drive does not;
// the user hears why nothing is written, in the command line's words.
bool TForm1::answersForRun(char letter) {
    if (answering(letter)) {
        return true;
    }
    QMessageBox::information(this, WindowCaption,
                             QString::fromStdString(notAnsweringReason(driveName(letter))),
                             QMessageBox::Ok);
    return false;
}

// The quick check reserves space in ways only some file systems have; on the others the user
// hears why before anything is written.
bool TForm1::quickMayStart(char letter) {
    const Drive* chosen = drives_.find(letter);
    if (chosen == nullptr) {
        return true; // the run asks for a drive itself
    }
    const ReserveChoice way = reserveWayOn(*chosen);
    if (way.way) {
        return true;
    }
    QMessageBox::information(this, WindowCaption,
                             QString::fromStdString(way.refusal +
                                                    "; nothing was written. The Fake test "
                                                    "checks this drive instead, in full."),
                             QMessageBox::Ok);
    return false;
}

// failureCode: the result code of a test file that could not be created or closed, if one ended
// the run.
void TForm1::tellVerdict(RunKind kind, char letter, std::optional<int> failureCode,
                         double seconds) {
    if (letter == '\0') {
        return;
    }
    RunFacts facts = recordedFacts(*recorder_);
    facts.abandoned = failureCode.has_value();
    facts.stoppedInWindow = stoppedByUser_;
    facts.seconds = seconds;
    const Verdict verdict = kind == RunKind::Quick
                                ? quickVerdict(quickOutcomeOf(runner_.lastResult().quick, facts, {},
                                                              failureCode.value_or(0)))
                                : verdictFor(facts);
    const std::string line = verdictLine(verdict, driveName(letter));
    // The plain run's log stays as it always was; the verdict shows in the title.
    if (kind != RunKind::Plain) {
        appendToMemo(line);
        scrollLogToEnd();
    }
    setWindowTitle(verdictTitle(verdict.kind, kind == RunKind::Plain && looksFake(facts)));
    setToolTip(asPlainText(QString::fromStdString(line)));
    verdictLine_ = line;
    reportRunEnded(facts, verdict);
}

// "E: (/media/ann/STICK)", as the command line names the drive.
std::string TForm1::driveName(char letter) const {
    const Drive* chosen = drives_.find(letter);
    return std::string{letter, ':'} + " (" + (chosen ? chosen->mountPath : std::string()) + ")";
}

void TForm1::progressed(const RunFigures& figures) {
    figures_ = figures;
    recorder_->progressed(figures);
    // At the end the labels keep the run's last position, as the plain test's do.
    if (runKind_ != RunKind::Plain && figures.phase != RunPhase::Ended) {
        const StatusTexts texts = runStatus(figures, runKind_);
        status1_.set(texts.status1);
        status2_.set(texts.status2);
    }
}

void TForm1::fileStarted(std::string_view path) {
    recorder_->fileStarted(path);
}

void TForm1::fileEnded(std::int64_t bytes) {
    recorder_->fileEnded(bytes);
}

void TForm1::blocksFailed(const BlockFailure& failure) {
    recorder_->blocksFailed(failure);
}

// The quick check's remarks (where it put its samples) go to the log before its verdict.
void TForm1::noted(std::string_view text) {
    appendToMemo(text);
}
