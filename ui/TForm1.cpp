/*
 * Builds the main window and answers its buttons and drive panel. The constructor creates, places
 * and sizes the controls and fits the font; only then does it connect the handlers, each called
 * through runHandler. The run buttons start a run of their kind. Abort and Quit set StopFlag,
 * which a run reads through stopFlag(). Picking a drive shows its free and total bytes and clears
 * the status texts, plus the title and verdict when no run is going. It loads the drive's folders
 * only when the drive answers.
 */
#include "TForm1.h"

#include "AutoSizeLabel.h"
#include "DirectoryListBox.h"
#include "DriveCombo.h"
#include "FileListBox.h"
#include "FormTexts.h"
#include "HandlerExceptions.h"
#include "platform/MountWatch.h"
#include "util/IntToStrWithCommas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <utility>

namespace {

// Used bytes, size minus free, above this make a drive change show UsedSpaceHint.
constexpr std::int64_t UsedSpaceHintAbove = 8192;

} // namespace

TForm1::TForm1(DriveTable drives, FileService& files, TimeTextSource timeText, double scale,
               QWidget* parent)
    : QWidget(parent), drives_(std::move(drives)), files_(files), timeText_(std::move(timeText)),
      scale_(scale) {
    setWindowSettings();
    createControls();
    placeControls();
    fitFont();
    connectHandlers();
}

TForm1::~TForm1() = default;

// 96 dots per inch gives a scale of 1, so a 144 dpi screen gives 1.5. Without a primary screen the
// layout stays unscaled.
double TForm1::screenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

template <typename Sender, typename Signal>
void TForm1::connectHandler(Sender* sender, Signal signal, void (TForm1::*handler)()) {
    // The member pointer is captured by value, so this one template serves every parameterless
    // handler, each wrapped in runHandler.
    connect(sender, signal, this,
            [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
}

void TForm1::connectHandlers() {
    connectHandler(TestButton, &QPushButton::clicked, &TForm1::TestButtonClick);
    connectHandler(FakeTestButton, &QPushButton::clicked, &TForm1::FakeTestButtonClick);
    connectHandler(QuickButton, &QPushButton::clicked, &TForm1::QuickButtonClick);
    connectHandler(MapButton, &QPushButton::clicked, &TForm1::MapButtonClick);
    connectHandler(AbortButton, &QPushButton::clicked, &TForm1::AbortButtonClick);
    connectHandler(QuitButton, &QPushButton::clicked, &TForm1::QuitButtonClick);
    connectHandler(DriveCB, &DriveCombo::changed, &TForm1::DriveCBChange);
    connectHandler(DirLB, &DirectoryListBox::changed, &TForm1::DirLBChange);
}

void TForm1::showEvent(QShowEvent* event) {
    // Centres only on the first show, so later shows keep the window wherever the user moved it.
    if (!centred_) {
        centred_ = true;
        centreOnScreen();
    }
    // Only shows the program asks for clear the labels; shows the window system sends, as on a
    // restore, leave them as they are.
    if (!event->spontaneous()) {
        FormShow();
    }
    QWidget::showEvent(event);
}

void TForm1::FormShow() {
    status1_.show("");
    status2_.show("");
    setAutoSizedText(lFree, {});
    setAutoSizedText(lSize, {});
}

void TForm1::TestButtonClick() {
    startRun(RunKind::Plain);
}

void TForm1::FakeTestButtonClick() {
    startRun(RunKind::Capacity);
}

void TForm1::QuickButtonClick() {
    startRun(RunKind::Quick);
}

void TForm1::showRunEnded() {
    showStatusNow();
    setWindowTitle(WindowCaption);
    QApplication::alert(this);
}

void TForm1::AbortButtonClick() {
    StopFlag = true;
    // Once set, this stays true. A click while no run is going sets StopFlag but does not count as
    // the user stopping a run.
    stoppedByUser_ = stoppedByUser_ || running_;
}

void TForm1::QuitButtonClick() {
    StopFlag = true;
    stoppedByUser_ = stoppedByUser_ || running_;
    // exit() rather than quit(): quit() first asks the window to close, which it refuses while
    // a run is in progress. The event loop ends once the running handler has returned.
    QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        // Acts as Quit: otherwise the close would go unanswered until the run ends by itself,
        // which on a large drive takes hours.
        event->ignore();
        QuitButtonClick();
        return;
    }
    event->accept();
}

void TForm1::DriveCBChange() {
    const char letter = DriveCB->Drive();
    const auto [freeBytes, sizeBytes] = showDriveFigures(letter);
    status1_.show("");
    status2_.show("");
    // During a run, the title keeps its percent and the verdict label is left as it is.
    if (!running_) {
        setWindowTitle(WindowCaption);
        showVerdict({});
    }
    if (sizeBytes - freeBytes > UsedSpaceHintAbove) {
        status1_.show(UsedSpaceHint);
    }
    // Its folders would keep the window waiting as long as the drive does not answer.
    if (answering(letter)) {
        DirLB->setDrive(letter);
    }
}

bool TForm1::answering(char letter) const {
    const Drive* drive = drives_.find(letter);
    // A letter that the table does not hold counts as answering, so it is asked.
    return drive == nullptr || drive->answering;
}

std::pair<std::int64_t, std::int64_t> TForm1::showDriveFigures(char letter) {
    if (!answering(letter)) {
        setFittedText(lFree, QString::fromStdString(std::string(1, letter) + ": not answering"),
                      valueLabelRoom());
        setFittedText(lSize, {}, valueLabelRoom());
        // Returning -1 for both gives a used size of -1 - -1 = 0, so an unanswering drive never
        // shows the used-space hint.
        return {-1, -1};
    }
    const int driveNum = driveNumber(letter);
    const std::int64_t freeBytes = files_.DiskFree(driveNum);
    const std::int64_t sizeBytes = files_.DiskSize(driveNum);
    const std::string onDrive = std::string(1, letter) + ":";
    setFittedText(
        lFree, QString::fromStdString(IntToStrWithCommas(freeBytes) + " bytes free on " + onDrive),
        valueLabelRoom());
    setFittedText(lSize,
                  QString::fromStdString(IntToStrWithCommas(sizeBytes) + " bytes on " + onDrive),
                  valueLabelRoom());
    return {freeBytes, sizeBytes};
}

void TForm1::DirLBChange() {
    // The file list follows whichever folder the directory list now shows.
    FileLB->setDirectory(DirLB->Directory());
}
