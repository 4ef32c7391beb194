#pragma once

#include "EventPacer.h"
#include "LogBudget.h"
#include "MapWindow.h"
#include "StatusLine.h"
#include "WindowFont.h"
#include "engine/FileService.h"
#include "engine/RunProgress.h"
#include "engine/RunWindow.h"
#include "platform/DriveTable.h"
#include "results/RunRecorder.h"
#include "session/DriveChecks.h"
#include "session/DriveSession.h"

#include <QWidget>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <utility>

class DirectoryListBox;
class DriveCombo;
class FileListBox;
class MountWatch;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The program's main window: the drive panel, the Test, Abort and Quit buttons, the Fake test,
// Quick check and Map buttons below them, the status labels and the log. It is the window the
// runs report to; while a run is in progress its title shows the percent of the free space
// tested, and once it has ended the run's verdict, until the next run or another drive is
// picked. The Map button opens the drive map of the last or current run in a window of its own.
class TForm1 : public QWidget, public RunWindow, public RunProgress {
    Q_OBJECT
public:
    // scale: the screen's resolution over the 96 dots per inch the layout is drawn for.
    TForm1(DriveTable drives, FileService& files, TimeTextSource timeText,
           double scale = screenScale(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Follows the system's drives from now on: within 2 s of a change of the mount table, read
    // (called on a worker thread) gives the new table, adopt hands it to the file service, and
    // drivesChanged shows it. While a run is in progress the table in use stays, so the run's drive
    // cannot change under it; the change is shown once the run has ended.
    void followDrives(std::function<DriveTable()> read,
                      std::function<void(const DriveTable&)> adopt);

    static double screenScale();

    DriveCombo* DriveCB = nullptr;
    QPushButton* TestButton = nullptr;
    QLabel* lStatus1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* QuitButton = nullptr;
    QLabel* lFree = nullptr;
    QLabel* lSize = nullptr;
    QPushButton* AbortButton = nullptr;
    QLabel* lStatus2 = nullptr;
    DirectoryListBox* DirLB = nullptr;
    FileListBox* FileLB = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* FakeTestButton = nullptr;
    QPushButton* QuickButton = nullptr;
    QPushButton* MapButton = nullptr;
    QLabel* lVerdict = nullptr; // the last run's verdict and reason, until another drive is picked

    // Handlers; those that can fail throw IoException.
    void FormShow();
    void TestButtonClick();
    void FakeTestButtonClick();
    void QuickButtonClick();
    void MapButtonClick();
    void AbortButtonClick();
    void QuitButtonClick();
    void DriveCBChange();
    void DirLBChange();
    // Shows a new table of the system's drives. The chosen drive stays chosen while the table
    // holds it; once it has gone, the panel shows no drive, as at start. Lists that show a
    // folder of a drive that has gone show the folder they showed at start.
    void drivesChanged(DriveTable drives);

    void clearLog() override;
    void addLogLine(std::string_view line) override;
    void addErrorLine(std::string_view line) override;
    void scrollLogToEnd() override;
    void setStatus1(std::string_view text) override;
    void setStatus2(std::string_view text) override;
    void setAbortEnabled(bool enabled) override;
    void processEvents() override;
    void refreshFileList() override;
    char drive() const override;
    bool stopFlag() const override { return StopFlag; }
    void setStopFlag(bool value) override { StopFlag = value; }

    // The figures of the run going on, as its session hears them.
    void progressed(const RunFigures& figures) override;
    // The settings the window's runs are made with.
    RunSettings& settings() { return settings_; }

    // What the drive map shows: the last run, or the one going on.
    MapSubject mapSubject() const;
    // The JSON report of the last run once it has ended, as orvalin-cli --report writes it for
    // one drive.
    std::string runReportJson() const;
    // The map window, once the Map button has opened it; nullptr before.
    MapWindow* mapWindow() const { return mapWindow_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void nameControls();
    void placeControls();
    void fitFont();
    QList<TextBox> fixedTextBoxes() const;
    int room(int left, int right) const;
    int valueLabelRoom() const;
    int verdictRoom() const;
    void sizeLabelsToText();
    void setWindowSettings();
    void centreOnScreen();
    void connectHandlers();
    void place(QWidget* control, int left, int top, int width, int height) const;
    int scaled(int value) const;
    template <typename Sender, typename Signal>
    void connectHandler(Sender* sender, Signal signal, void (TForm1::*handler)());
    // Free and total bytes of the drive, as the labels now show them.
    std::pair<std::int64_t, std::int64_t> showDriveFigures(char letter);
    // False for a drive whose root did not answer when the table was read: it is not asked.
    bool answering(char letter) const;
    bool answersForRun(char letter);
    bool mayFill(const Drive& drive, RunKind kind);
    void setRunButtonsEnabled(bool enabled);
    void checkDrives();
    void adoptRead(DriveTable drives);
    void showStatusNow();
    void appendToMemo(std::string_view line);
    void showRunEnded();
    void startRun(RunKind kind);
    bool mayTouchFiles(const Drive& drive, const FileCount& others, RunKind kind, bool lookFirst);
    bool quickMayStart(const Drive& drive);
    std::unique_ptr<DriveSession> sessionFor(RunKind kind, char letter, const DriveFiles& contents,
                                             bool lookFirst);
    void tellVerdict();
    void showVerdict(const std::string& line);
    void throwRunFailure() const;
    std::string driveName(char letter) const;
    void followRunOnMap(bool runGoing);
    DriveDescription describeDrive(char letter) const;

    DriveTable drives_;
    std::unique_ptr<MountWatch> mountWatch_;
    std::function<DriveTable()> readDrives_;
    std::function<void(const DriveTable&)> adoptDrives_;
    bool drivesStale_ = false;
    std::future<DriveTable> drivesRead_; // the table being read, if it is
    FileService& files_;
    TimeTextSource timeText_;
    RunSettings settings_;
    double scale_;
    StatusLine status1_;
    StatusLine status2_;
    EventPacer pacer_;
    LogBudget logBudget_;
    RunFigures figures_;
    std::unique_ptr<DriveSession> session_; // the run going on, or else the last one
    bool running_ = false;
    RunRecorder noRun_; // what the map shows before the first run
    MapWindow* mapWindow_ = nullptr;
    bool stoppedByUser_ = false;
    bool centred_ = false;
    bool StopFlag = false;
};
