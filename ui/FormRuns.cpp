// How the window starts its runs, each through a drive session, and tells what they came to.
#include "ExplainedError.h"
#include "FormTexts.h"
#include "PlainText.h"
#include "RunStatus.h"
#include "RunTitle.h"
#include "TForm1.h"
#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "results/FailureText.h"
#include "session/DriveChecks.h"

#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

void TForm1::startRun(RunKind kind) {
    const char letter = drive();
    if (running_ || !answersForRun(letter)) {
        return;
    }
    const Drive* chosen = drives_.find(letter);
    if (chosen != nullptr &&
        (!mayFill(*chosen, kind) || (kind == RunKind::Quick && !quickMayStart(*chosen)))) {
        return;
    }
    const DriveFiles contents = chosen != nullptr ? filesOn(chosen->mountPath) : DriveFiles{};
    const bool lookFirst = chosen != nullptr && quickLookFirst(*chosen, contents, kind);
    if (chosen != nullptr && !mayTouchFiles(*chosen, contents.others, kind, lookFirst)) {
        return;
    }
    session_ = sessionFor(kind, letter, contents, lookFirst);
    running_ = true;
    stoppedByUser_ = false;
    setToolTip({});
    showVerdict({});
    setRunButtonsEnabled(false);
    followRunOnMap(true);
    session_->run();
    running_ = false;
    showRunEnded();
    setRunButtonsEnabled(true);
    if (letter != '\0') {
        tellVerdict();
    }
    // The drive as the run left it, or the one picked meanwhile.
    if (drive() != '\0') {
        showDriveFigures(drive());
    }
    followRunOnMap(false);
    throwRunFailure();
}

std::unique_ptr<DriveSession> TForm1::sessionFor(RunKind kind, char letter,
                                                 const DriveFiles& contents, bool lookFirst) {
    DriveSessionSetup setup;
    setup.letter = letter;
    setup.name = driveName(letter);
    setup.files = &files_;
    setup.window = this;
    setup.windowFacts = [this](RunFacts& facts) { facts.stoppedInWindow = stoppedByUser_; };
    setup.timeText = timeText_;
    setup.request.kind = kind;
    setup.request.settings = settings_;
    setup.earlierTestFiles = contents.earlierTestFiles;
    setup.otherFiles = contents.others.files;
    if (const Drive* chosen = drives_.find(letter); chosen != nullptr) {
        setup.rootPath = chosen->mountPath;
    }
    setup.quickLookFirst = lookFirst;
    // The quick check's remarks (where it put its samples) go to the log before its verdict.
    setup.message = [this](std::string_view text) { appendToMemo(text); };
    setup.progressed = [this](const RunFigures& figures) { progressed(figures); };
    return std::make_unique<DriveSession>(std::move(setup));
}

// What ended the run before its verdict goes to the error box, as it always has.
void TForm1::throwRunFailure() const {
    const DriveResult& result = session_->result();
    if (result.heldBy != 0) {
        throw DriveInUse(session_->setup().letter, result.heldBy);
    }
    if (result.failureCode != 0) {
        const Drive* chosen = drives_.find(session_->setup().letter);
        const int systemError =
            systemErrorOn(chosen != nullptr ? chosen->mountPath : "", result.failureCode);
        throw ExplainedError(ioErrorText(result.failureCode), systemReason(systemError));
    }
    if (!result.failure.empty()) {
        throw std::runtime_error(result.failure);
    }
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

// The drive that holds the system or the user's home folder is filled only when the user says
// so: the command line asks for --force instead.
bool TForm1::mayFill(const Drive& drive, RunKind kind) {
    const std::string reason = systemDriveReason(drive, systemFolders());
    if (reason.empty()) {
        return true;
    }
    const QString question =
        QString::fromStdString(systemDriveQuestion(driveName(drive.letter), reason, kind));
    return QMessageBox::warning(this, WindowCaption, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// A drive that holds the user's files is written only once the user knows what a fake drive
// does to them; the system's own drive has been asked about already.
bool TForm1::mayTouchFiles(const Drive& drive, const FileCount& others, RunKind kind,
                           bool lookFirst) {
    if (others.files == 0 || !systemDriveReason(drive, systemFolders()).empty()) {
        return true;
    }
    const QString question = QString::fromStdString(
        otherFilesQuestion(driveName(drive.letter), others, kind, lookFirst));
    return QMessageBox::warning(this, WindowCaption, question, QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

// The quick check reserves space in ways only some file systems have; on the others the user
// hears why before anything is written.
bool TForm1::quickMayStart(const Drive& drive) {
    const std::optional<Verdict> refusal =
        quickRefusal(drive, "The Fake test checks this drive instead, in full.");
    if (!refusal) {
        return true;
    }
    setWindowTitle(verdictTitle(refusal->kind, false));
    showVerdict(verdictLine(*refusal, driveName(drive.letter)));
    QMessageBox::information(this, WindowCaption, QString::fromStdString(refusal->basis),
                             QMessageBox::Ok);
    return false;
}

void TForm1::tellVerdict() {
    const Verdict verdict = session_->verdict();
    const std::string line = verdictLine(verdict, session_->setup().name);
    const RunKind kind = session_->kind();
    // The plain run's log stays as it always was.
    if (kind != RunKind::Plain) {
        appendToMemo(line);
        scrollLogToEnd();
    }
    setWindowTitle(
        verdictTitle(verdict.kind, kind == RunKind::Plain && looksFake(session_->result().facts)));
    showVerdict(line);
}

// The verdict stays on a line of its own, beside the labels that keep the run's last position,
// until the next run or another drive is picked.
void TForm1::showVerdict(const std::string& line) {
    const QString text = asPlainText(QString::fromStdString(line));
    lVerdict->setText(lVerdict->fontMetrics().elidedText(text, Qt::ElideRight, verdictRoom()));
    lVerdict->setToolTip(text);
    setToolTip(text);
}

// "E: (/media/ann/STICK)", as the command line names the drive.
std::string TForm1::driveName(char letter) const {
    const Drive* chosen = drives_.find(letter);
    return std::string{letter, ':'} + " (" + (chosen ? chosen->mountPath : std::string()) + ")";
}

void TForm1::progressed(const RunFigures& figures) {
    figures_ = figures;
    // At the end the labels keep the run's last position, as the plain test's do.
    if (session_->kind() != RunKind::Plain && figures.phase != RunPhase::Ended) {
        const StatusTexts texts = runStatus(figures, session_->kind());
        status1_.set(texts.status1);
        status2_.set(texts.status2);
    }
}

// Buttons that would do nothing while a run goes on say so by being disabled.
void TForm1::setRunButtonsEnabled(bool enabled) {
    for (QPushButton* button : {TestButton, FakeTestButton, QuickButton}) {
        button->setEnabled(enabled);
    }
}
