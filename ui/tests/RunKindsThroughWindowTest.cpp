#include "FormFixture.h"
#include "cli/TextSession.h"
#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/ShrunkDevice.h"
#include "platform/SystemFileService.h"
#include "platform/tests/ScratchVolume.h"
#include "testbed/Devices.h"
#include "testbed/FakeLoginManager.h"
#include "testbed/FaultyVolume.h"
#include "ui/DriveCombo.h"
#include "ui/ExplainedError.h"
#include "ui/FileListBox.h"
#include "ui/FormTexts.h"
#include "ui/HandlerExceptions.h"
#include "ui/LogBudget.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

// Makes a fresh drive for a run; each run of a comparison gets its own.
using MakeDrive = std::function<std::unique_ptr<FileService>()>;
Q_DECLARE_METATYPE(MakeDrive)

// A volume mounted for one program's run, and what keeps it mounted.
struct TestVolume {
    std::string mountPath;
    std::shared_ptr<void> keep;
};
// Mounts a fresh volume for a case, or gives none and says why.
using MakeVolume = std::function<std::optional<TestVolume>(std::string& whyNot)>;
Q_DECLARE_METATYPE(MakeVolume)

namespace {

constexpr char TimeOfDay[] = "3:04:05 PM";

// The window, telling the test of every figure its run gives it.
class WatchedForm : public TForm1 {
public:
    using TForm1::TForm1;
    void progressed(const RunFigures& figures) override {
        TForm1::progressed(figures);
        onProgress(figures);
    }
    std::function<void(const RunFigures&)> onProgress = [](const RunFigures&) {};
};

// A window over drive E:, a folder of its own, with the given file service behind it.
struct WindowOver {
    explicit WindowOver(FileService& files) {
        Drive drive;
        drive.letter = 'E';
        drive.mountPath = root.path().toStdString();
        drive.displayName = "E-drive (E:)";
        drive.fileSystem = "tmpfs";
        form = std::make_unique<WatchedForm>(
            DriveTable({drive}), files, [] { return std::string(TimeOfDay); }, 1.0);
        form->show();
        form->DriveCB->pick(form->DriveCB->findData(QChar('E')));
    }
    QStringList log() const { return form->Memo1->toPlainText().split('\n'); }
    std::string name() const { return "E: (" + root.path().toStdString() + ")"; }

    QTemporaryDir root;
    std::unique_ptr<WatchedForm> form;
};

// The log and verdict line the command line's drive test writes for the same run on files.
QStringList commandLineRun(FileService& files, RunKind kind, const std::string& name,
                           std::function<void(const RunFigures&)> progressed = {}) {
    std::FILE* log = std::tmpfile();
    TextSessionSetup setup;
    if (progressed) {
        setup.progressed = std::move(progressed);
    }
    setup.letter = 'E';
    setup.name = name;
    setup.files = &files;
    setup.textWindow.drive = 'E';
    setup.textWindow.log = log;
    setup.timeText = [] { return std::string(TimeOfDay); };
    setup.request.kind = kind;
    TextSession test(std::move(setup));
    test.run();
    std::fflush(log);
    std::rewind(log);
    QStringList lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, log) != nullptr) {
        lines << QString::fromUtf8(buffer).chopped(1);
    }
    std::fclose(log);
    lines << QString::fromStdString(verdictLine(test.verdict(), name));
    return lines;
}

// The verdict line without the run's time and speeds, which no two runs share.
QString withoutTimes(QString line) {
    static const QRegularExpression times(
        R"(, [0-9][0-9a-z ]* s, write [-0-9,.]+ MB/s, read [-0-9,.]+ MB/s)");
    return line.replace(times, ", <times>");
}

void clickLater(QPushButton* button) {
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Reads each message box that opens and answers it, from a timer while it is open: with its
// default button, or with answer where it has that button.
struct BoxReader {
    explicit BoxReader(QMessageBox::StandardButton answer = QMessageBox::NoButton) {
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                if (QAbstractButton* chosen = box->button(answer)) {
                    chosen->click();
                } else if (QPushButton* byDefault = box->defaultButton()) {
                    byDefault->click();
                } else {
                    box->accept();
                }
            }
        });
        timer.start(5);
    }
    QTimer timer;
    QStringList texts;
};

// A window over the system's drives, with drive at mountPath picked.
struct SystemWindow {
    explicit SystemWindow(const std::string& mountPath)
        : table(DriveTable::readSystem()), files(table) {
        const Drive* drive = table.findByMountPath(mountPath);
        letter = drive != nullptr ? drive->letter : '\0';
        form = std::make_unique<WatchedForm>(
            table, files, [] { return std::string(TimeOfDay); }, 1.0);
        form->show();
        form->DriveCB->pick(form->DriveCB->findData(QChar::fromLatin1(letter)));
    }
    DriveTable table;
    SystemFileService files;
    char letter = '\0';
    std::unique_ptr<WatchedForm> form;
};

// What the command line's quick check of the drive at mountPath tells: its log on standard
// output, then its remarks and verdict from standard error, without the program's prefix.
QStringList commandLineQuickCheck(const std::string& mountPath, const std::string& name) {
    // Without a login manager the program would add that the machine may sleep.
    FakeLoginManager::instance();
    QProcess cli;
    cli.start(ORVALIN_CLI_PATH, {"--quick", QString::fromStdString(mountPath)});
    cli.waitForFinished(60000);
    QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
    lines.removeAll(QString());
    const QString remark = QString::fromStdString("orvalin-cli: " + name + ": ");
    for (const QString& line : QString::fromUtf8(cli.readAllStandardError()).split('\n')) {
        if (line.startsWith(remark)) {
            lines << line.mid(remark.size());
        } else if (!line.isEmpty()) {
            lines << line;
        }
    }
    return lines;
}

// The quick check's verdict without its time, which no two runs share.
QString withoutSeconds(QString line) {
    static const QRegularExpression time(R"(; [0-9][^;]* s$)");
    return line.replace(time, "; <time>");
}

// Writes a file of the name into the folder until the volume is full.
void fillWith(const std::string& folder, const std::string& name) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (file.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
    file.clear();
    const std::string sector(512, 'x');
    while (file.write(sector.data(), static_cast<std::streamsize>(sector.size())) && file.flush()) {
    }
}

// A verdict line with what differs between two volumes and two runs left out: the drive's name
// and mount path, the times and speeds, a refusal's pointer to another run, which each program
// names in its own way, and for a stopped run how it was stopped and how far it had come.
QString sameForBoth(QString line, const std::string& mountPath) {
    line = withoutTimes(line).replace(QString::fromStdString(mountPath), "<drive>");
    static const QRegularExpression driveName(R"(^([A-Z ]+) [A-Z]: \(<drive>\): )");
    line.replace(driveName, "\\1: ");
    const QString written = "nothing was written.";
    if (const qsizetype at = line.indexOf(written); at >= 0) {
        line.truncate(at + written.size());
    }
    if (line.startsWith("STOPPED")) {
        static const QRegularExpression stop(R"(by (Abort or Quit|Ctrl-C \(SIGINT\));)");
        static const QRegularExpression figure("[0-9][0-9,]*");
        line.replace(stop, "by a stop;").replace(figure, "#");
    }
    return line;
}

// Ctrl-C to cli once its test file on the volume at mountPath holds a MiB, as far as the window's
// run goes before its Abort.
void stopOnceAMiBIsWritten(QProcess& cli, const std::string& mountPath) {
    while (!cli.canReadLine() && cli.waitForReadyRead(10000)) {
    }
    const auto written = [&mountPath] {
        std::error_code error;
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(mountPath, error)) {
            if (entry.path().extension() == ".XXX") {
                bytes += entry.file_size(error);
            }
        }
        return bytes;
    };
    const QDeadlineTimer deadline(10000);
    while (written() < 1024 * 1024 && !deadline.hasExpired() && cli.state() == QProcess::Running) {
        QThread::msleep(1);
    }
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
}

// The verdict line orvalin-cli gives, run with options on the volume at mountPath; with stop,
// Ctrl-C once it has written a MiB.
QString commandLineVerdict(const QStringList& options, const std::string& mountPath,
                           bool stop = false) {
    QProcess cli;
    cli.start(ORVALIN_CLI_PATH, QStringList(options) << QString::fromStdString(mountPath));
    if (stop) {
        stopOnceAMiBIsWritten(cli, mountPath);
    }
    cli.waitForFinished(120000);
    QStringList lines = QString::fromUtf8(cli.readAllStandardError()).split('\n');
    lines.removeAll(QString());
    return lines.isEmpty() ? QString() : lines.last();
}

// The verdict line the window shows after its button of the name was clicked on the volume at
// mountPath, the boxes it opened answered as BoxReader(answer) does; with stop, Abort clicked
// once the run has tested its first MiB.
QString windowVerdict(const QString& button, const std::string& mountPath, bool stop = false,
                      QMessageBox::StandardButton answer = QMessageBox::NoButton) {
    SystemWindow window(mountPath);
    BoxReader boxes(answer);
    if (stop) {
        QPushButton* abort = window.form->AbortButton;
        window.form->onProgress = [abort, clicked = false](const RunFigures& figures) mutable {
            if (!clicked && figures.bytesTested >= 1024 * 1024) {
                clicked = true;
                clickLater(abort);
            }
        };
    }
    try {
        auto* clicked = window.form->findChild<QPushButton*>(button);
        if (clicked == window.form->TestButton) {
            window.form->TestButtonClick();
        } else if (clicked == window.form->FakeTestButton) {
            window.form->FakeTestButtonClick();
        } else {
            window.form->QuickButtonClick();
        }
    } catch (const std::exception&) {
        // What ended the run goes to the error box; the verdict stays in the window.
    }
    return window.form->lVerdict->toolTip();
}

// Clicks button on the volume twice, in a window of its own each time: answered by default (No),
// the question writes nothing and leaves no verdict; answered Yes, the one question asked, whose
// text goes to asked, lets the run pass and write its files.
void askedBeforeWriting(const QString& button, const std::string& mountPath, QString& asked) {
    const auto entries = [&mountPath] {
        return std::distance(std::filesystem::directory_iterator(mountPath),
                             std::filesystem::directory_iterator());
    };
    const auto before = entries();
    QCOMPARE(windowVerdict(button, mountPath), QString());
    QCOMPARE(entries(), before);

    SystemWindow window(mountPath);
    BoxReader yes(QMessageBox::Yes);
    window.form->findChild<QPushButton*>(button)->click();
    QCOMPARE(yes.texts.size(), 1);
    asked = yes.texts[0];
    QVERIFY2(window.form->lVerdict->toolTip().startsWith("PASS "),
             qPrintable(window.form->lVerdict->toolTip()));
    QVERIFY(entries() > before);
}

} // namespace

class RunKindsThroughWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(!takeHandlerException()); }
    void newButtonsSitBelowQuitInTheTestButtonsStyle_data();
    void newButtonsSitBelowQuitInTheTestButtonsStyle();
    void newButtonsAnswerAccessKeysOfTheirOwn();
    void fakeTestWritesTheCommandLinesLogAndVerdict_data();
    void fakeTestWritesTheCommandLinesLogAndVerdict();
    void fakeTestShowsItsPhaseInTheLabelsAndItsShareInTheTitle();
    void fakeTestKeepsToTheLogsLimitOnErrorLines();
    void plainRunTellsItsVerdictInTheTitleOnly_data();
    void plainRunTellsItsVerdictInTheTitleOnly();
    void pickingADriveClearsTheVerdict();
    void abortInEachPhaseEndsWithStopped_data();
    void abortInEachPhaseEndsWithStopped();
    void runButtonsDoNothingDuringARun_data();
    void runButtonsDoNothingDuringARun();
    void quickCheckRefusesAFileSystemItCannotReserveOnAndWritesNothing();
    void readOnlyDriveTellsTheSystemsReasonBesideTheFailure_data();
    void readOnlyDriveTellsTheSystemsReasonBesideTheFailure();
    void quickCheckWritesTheCommandLinesRemarksAndVerdict();
    void abortInEachStepOfTheQuickCheckEndsWithStopped_data();
    void abortInEachStepOfTheQuickCheckEndsWithStopped();
    void aDriveTheCommandLineIsTestingIsRefusedNamingItsProcess();
    void bothProgramsGiveTheSameVerdictAndReason_data();
    void bothProgramsGiveTheSameVerdictAndReason();
    void theHomeDriveIsFilledOnlyOnceTheUserSaysYes_data();
    void theHomeDriveIsFilledOnlyOnceTheUserSaysYes();
    void aDriveThatHoldsFilesIsWrittenOnlyOnceTheUserSaysYes_data();
    void aDriveThatHoldsFilesIsWrittenOnlyOnceTheUserSaysYes();
    void aDriveThatGoesAwayEndsTheRunInTheCommandLinesWords();
};

void RunKindsThroughWindowTest::newButtonsSitBelowQuitInTheTestButtonsStyle_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("FakeTestButton") << QRect(8, 208, 75, 25) << "&Fake test";
    QTest::newRow("QuickButton") << QRect(8, 248, 75, 25) << "Quic&k check";
    QTest::newRow("MapButton") << QRect(8, 288, 75, 25) << "&Map";
}

void RunKindsThroughWindowTest::newButtonsSitBelowQuitInTheTestButtonsStyle() {
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    FormFixture fixture;
    const auto* button = fixture.form->findChild<QPushButton*>(QTest::currentDataTag());
    QVERIFY(button != nullptr);
    QCOMPARE(button->geometry(), geometry);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->font(), fixture.form->TestButton->font());
    QVERIFY(!button->toolTip().isEmpty());
    const int room = button->width() - 12;
    QVERIFY2(button->fontMetrics().horizontalAdvance(QString(caption).remove('&')) <= room,
             qPrintable(caption));
}

void RunKindsThroughWindowTest::newButtonsAnswerAccessKeysOfTheirOwn() {
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QStringList keys;
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        const qsizetype at = button->text().indexOf('&');
        if (at >= 0) {
            keys << button->text().mid(at + 1, 1).toLower();
        }
    }
    QCOMPARE(keys.size(), 4);
    keys.removeDuplicates();
    QCOMPARE(keys.size(), 4);

    // No drive is chosen, so neither run writes anything; each says so.
    for (QPushButton* button : {form.FakeTestButton, form.QuickButton}) {
        QSignalSpy clicks(button, &QPushButton::clicked);
        const qsizetype at = button->text().indexOf('&');
        QTest::keyClick(&form, button->text().at(at + 1).toLower().toLatin1(), Qt::AltModifier);
        // A button pressed by its access key shows itself pressed for a moment, then clicks.
        QTRY_COMPARE(clicks.count(), 1);
        QCOMPARE(fixture.log(), QStringList({"Select a drive first"}));
    }
    QVERIFY(fixture.device.files.empty());
}

void RunKindsThroughWindowTest::fakeTestWritesTheCommandLinesLogAndVerdict_data() {
    QTest::addColumn<MakeDrive>("device");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("sound drive") << MakeDrive([] {
        return std::make_unique<FakeDevice>(3000 * 512);
    }) << "PASS";
    QTest::newRow("fake that wraps")
        << MakeDrive([] { return std::make_unique<ShrunkDevice>(3000 * 512, 1024 * 512); })
        << "FAIL";
    QTest::newRow("fake that loses writes") << MakeDrive([] {
        return std::make_unique<ShrunkDevice>(3000 * 512, 1024 * 512, ShrunkDevice::Beyond::Limbo);
    }) << "FAIL";
}

void RunKindsThroughWindowTest::fakeTestWritesTheCommandLinesLogAndVerdict() {
    QFETCH(MakeDrive, device);
    QFETCH(QString, verdict);
    const std::unique_ptr<FileService> windowDrive = device();
    WindowOver window(*windowDrive);
    QTest::mouseClick(window.form->FakeTestButton, Qt::LeftButton);

    const std::unique_ptr<FileService> cliDrive = device();
    QStringList expected = commandLineRun(*cliDrive, RunKind::Capacity, window.name());
    QStringList log = window.log();
    QVERIFY(log.size() > 2);
    QCOMPARE(withoutTimes(log.takeLast()), withoutTimes(expected.takeLast()));
    QCOMPARE(log, expected);
    QVERIFY(window.log().last().startsWith(verdict + " E: ("));
    QCOMPARE(window.form->windowTitle(), verdict + " - Orvalin");
}

void RunKindsThroughWindowTest::fakeTestShowsItsPhaseInTheLabelsAndItsShareInTheTitle() {
    FakeDevice device(FormFixture::DefaultCapacity);
    WindowOver window(device);
    WatchedForm& form = *window.form;
    QStringList labels;
    QStringList titles;
    form.onProgress = [&](const RunFigures&) {
        const QString label = form.lStatus1->text().section(' ', 0, 0);
        if (labels.isEmpty() || labels.last() != label) {
            labels << label;
        }
        if (titles.isEmpty() || titles.last() != form.windowTitle()) {
            titles << form.windowTitle();
        }
    };
    QTest::mouseClick(form.FakeTestButton, Qt::LeftButton);

    QCOMPARE(labels.mid(labels.indexOf("Writing")), QStringList({"Writing", "Verifying"}));
    QVERIFY(form.lStatus1->text().startsWith("Verifying block "));
    int last = -1;
    for (const QString& title : titles.filter("%")) {
        const int percent = title.section('%', 0, 0).toInt();
        QVERIFY2(percent >= last && percent <= 100, qPrintable(title));
        last = percent;
    }
    // Writing is the first half of the run, reading back the second.
    QVERIFY2(last > 50, qPrintable(titles.join(" | ")));
}

// Every other block of one file loses its data: more ranges than the log shows of one file.
void RunKindsThroughWindowTest::fakeTestKeepsToTheLogsLimitOnErrorLines() {
    constexpr std::int64_t Blocks = 2 * LogBudget::PerFile + 2000;
    FakeDevice device(Blocks * 512);
    for (std::int64_t block = 0; block < Blocks; block += 2) {
        device.mediumLosesWrites.insert(block);
    }
    WindowOver window(device);
    QTest::mouseClick(window.form->FakeTestButton, Qt::LeftButton);

    const QStringList log = window.log();
    QCOMPARE(log.count(QString::fromUtf8(LogBudget::FileNotice.data())), 1);
    QCOMPARE(log.filter(QRegularExpression("^Error in block")).size(), LogBudget::PerFile);
    QCOMPARE(log.mid(log.indexOf("Finished Testing"), 2),
             QStringList({"Finished Testing", QString::number(Blocks / 2) + " errors"}));
    QVERIFY2(log.last().startsWith("FAIL E: "), qPrintable(log.last()));
}

void RunKindsThroughWindowTest::plainRunTellsItsVerdictInTheTitleOnly_data() {
    QTest::addColumn<MakeDrive>("device");
    QTest::addColumn<QString>("title");
    QTest::newRow("sound drive") << MakeDrive([] {
        return std::make_unique<FakeDevice>(3000 * 512);
    }) << "PASS - Orvalin";
    // Every block past the real medium loses what was written to it.
    QTest::newRow("fake") << MakeDrive([] {
        return std::make_unique<ShrunkDevice>(3000 * 512, 1024 * 512, ShrunkDevice::Beyond::Limbo);
    }) << "FAIL - the Fake test tells whether the drive is a fake - Orvalin";
    // One bad block is worn flash, not a sign of a fake.
    QTest::newRow("one bad block") << MakeDrive([] {
        auto device = std::make_unique<FakeDevice>(3000 * 512);
        device->mediumLosesWrites = {100};
        return device;
    }) << "FAIL - Orvalin";
}

void RunKindsThroughWindowTest::plainRunTellsItsVerdictInTheTitleOnly() {
    QFETCH(MakeDrive, device);
    QFETCH(QString, title);
    const std::unique_ptr<FileService> windowDrive = device();
    WindowOver window(*windowDrive);
    QTest::mouseClick(window.form->TestButton, Qt::LeftButton);

    const std::unique_ptr<FileService> cliDrive = device();
    QStringList expected = commandLineRun(*cliDrive, RunKind::Plain, window.name());
    const QString verdictLine = expected.takeLast();
    QCOMPARE(window.log(), expected);
    QCOMPARE(window.form->windowTitle(), title);
    QCOMPARE(withoutTimes(window.form->toolTip()), withoutTimes(verdictLine));
}

void RunKindsThroughWindowTest::pickingADriveClearsTheVerdict() {
    FormFixture fixture(64 * 512);
    fixture.form->show();
    fixture.pick('E');
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);
    QCOMPARE(fixture.form->windowTitle(), "PASS - Orvalin");

    fixture.pick('F');
    QCOMPARE(fixture.form->windowTitle(), "Orvalin");
    QVERIFY(fixture.form->toolTip().isEmpty());
}

void RunKindsThroughWindowTest::abortInEachPhaseEndsWithStopped_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("phase");
    QTest::newRow("fake test writing") << "FakeTestButton" << int(RunPhase::Writing);
    QTest::newRow("fake test verifying") << "FakeTestButton" << int(RunPhase::Verifying);
    QTest::newRow("plain test writing") << "TestButton" << int(RunPhase::Writing);
    QTest::newRow("plain test verifying") << "TestButton" << int(RunPhase::Verifying);
}

void RunKindsThroughWindowTest::abortInEachPhaseEndsWithStopped() {
    QFETCH(QString, button);
    QFETCH(int, phase);
    FakeDevice device(FormFixture::DefaultCapacity);
    WindowOver window(device);
    WatchedForm& form = *window.form;
    form.onProgress = [&, clicked = false](const RunFigures& figures) mutable {
        if (!clicked && figures.phase == RunPhase(phase) && figures.block >= 100) {
            clicked = true;
            clickLater(form.AbortButton);
        }
    };
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);

    if (RunPhase(phase) == RunPhase::Writing) {
        QVERIFY2(device.used() < FormFixture::DefaultCapacity, "the run went on");
    } else {
        QVERIFY2(!form.toolTip().contains("and verified from the medium"), "the run went on");
    }
    QCOMPARE(form.windowTitle(), "STOPPED - Orvalin");
    QVERIFY2(form.toolTip().startsWith("STOPPED " + QString::fromStdString(window.name()) +
                                       ": by Abort or Quit; "),
             qPrintable(form.toolTip()));
    if (button == "FakeTestButton") {
        QCOMPARE(window.log().last(), form.toolTip());
    }
}

void RunKindsThroughWindowTest::runButtonsDoNothingDuringARun_data() {
    QTest::addColumn<QString>("second");
    QTest::newRow("Test") << "TestButton";
    QTest::newRow("Fake test") << "FakeTestButton";
    QTest::newRow("Quick check") << "QuickButton";
}

void RunKindsThroughWindowTest::runButtonsDoNothingDuringARun() {
    QFETCH(QString, second);
    FormFixture fixture(1024 * 512);
    fixture.form->show();
    fixture.pick('E');
    BoxReader boxes;
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (!clicked && block >= 100) {
            clicked = true;
            clickLater(fixture.form->findChild<QPushButton*>(second));
        }
    };
    QTest::mouseClick(fixture.form->FakeTestButton, Qt::LeftButton);

    QCOMPARE(fixture.device.files.size(), 1U);
    QVERIFY(fixture.log().last().startsWith("PASS E: "));
    QCOMPARE(fixture.log().filter(QRegularExpression("^(PASS|FAIL|STOPPED|NOT TESTED) ")).size(),
             1);
    QVERIFY(boxes.texts.isEmpty());
}

void RunKindsThroughWindowTest::quickCheckRefusesAFileSystemItCannotReserveOnAndWritesNothing() {
    FormFixture fixture;
    fixture.form->show();
    fixture.pick('E');
    const QStringList before = fixture.log();
    BoxReader boxes;
    QTest::mouseClick(fixture.form->QuickButton, Qt::LeftButton);

    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains("tmpfs"), qPrintable(boxes.texts[0]));
    QVERIFY2(boxes.texts[0].contains("nothing was written. The Fake test"),
             qPrintable(boxes.texts[0]));
    QVERIFY(fixture.device.files.empty());
    QCOMPARE(fixture.log(), before);
    QCOMPARE(fixture.form->windowTitle(), "NOT TESTED - Orvalin");
}

void RunKindsThroughWindowTest::readOnlyDriveTellsTheSystemsReasonBesideTheFailure_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Test") << "TestButton";
    QTest::newRow("Fake test") << "FakeTestButton";
}

void RunKindsThroughWindowTest::readOnlyDriveTellsTheSystemsReasonBesideTheFailure() {
    QFETCH(QString, button);
    ScratchVolume::Options options;
    options.readOnly = true;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    SystemWindow window(volume->mountPath());
    QVERIFY(window.letter != '\0');
    // The handler itself, so that the test sees what the error box is given.
    try {
        if (button == "TestButton") {
            window.form->TestButtonClick();
        } else {
            window.form->FakeTestButtonClick();
        }
        QFAIL("the run did not fail");
    } catch (const ExplainedError& error) {
        QCOMPARE(errorMessageText(error.what()), "File access denied.");
        QCOMPARE(error.reason(),
                 "Read-only file system: the drive is write-protected or mounted read-only");
    }
    QCOMPARE(window.form->windowTitle(), "NOT TESTED - Orvalin");
}

void RunKindsThroughWindowTest::quickCheckWritesTheCommandLinesRemarksAndVerdict() {
    ScratchVolume::Options options;
    options.kind = ScratchVolume::Kind::Ext4;
    options.sizeBytes = 64 * 1024 * 1024;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    SystemWindow window(volume->mountPath());
    QVERIFY(window.letter != '\0');
    QTest::mouseClick(window.form->QuickButton, Qt::LeftButton);
    QStringList log = window.form->Memo1->toPlainText().split('\n');

    const std::string name = std::string{window.letter, ':'} + " (" + volume->mountPath() + ")";
    QStringList expected = commandLineQuickCheck(volume->mountPath(), name);
    QVERIFY(expected.size() >= 2);
    QVERIFY2(expected.last().startsWith("PASS "), qPrintable(expected.last()));
    QCOMPARE(withoutSeconds(log.takeLast()), withoutSeconds(expected.takeLast()));
    QCOMPARE(log.mid(log.size() - expected.size()), expected);
    QCOMPARE(window.form->windowTitle(), "PASS - Orvalin");
    // Both checks removed their files.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(volume->mountPath()),
                           std::filesystem::directory_iterator()),
             1);
}

void RunKindsThroughWindowTest::abortInEachStepOfTheQuickCheckEndsWithStopped_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("writing") << int(QuickPhase::Writing);
    QTest::newRow("reading") << int(QuickPhase::Reading);
}

void RunKindsThroughWindowTest::abortInEachStepOfTheQuickCheckEndsWithStopped() {
    QFETCH(int, step);
    ScratchVolume::Options options;
    options.kind = ScratchVolume::Kind::Ext4;
    options.sizeBytes = 64 * 1024 * 1024;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    SystemWindow window(volume->mountPath());
    WatchedForm& form = *window.form;
    bool clicked = false;
    form.onProgress = [&](const RunFigures& figures) {
        if (!clicked && figures.quickPhase == QuickPhase(step) && figures.quickDone > 0) {
            clicked = true;
            clickLater(form.AbortButton);
        }
    };
    QTest::mouseClick(form.QuickButton, Qt::LeftButton);

    QVERIFY(clicked);
    QVERIFY(!form.AbortButton->isEnabled());
    QCOMPARE(form.windowTitle(), "STOPPED - Orvalin");
    const QString last = form.Memo1->toPlainText().split('\n').last();
    QVERIFY2(last.startsWith("STOPPED "), qPrintable(last));
}

// The command line tests the drive, held still while the window's Test is clicked: the window
// refuses, naming the command line's process, and writes nothing; the command line passes.
void RunKindsThroughWindowTest::aDriveTheCommandLineIsTestingIsRefusedNamingItsProcess() {
    ScratchVolume::Options options;
    options.sizeBytes = 16 * 1024 * 1024;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    QProcess cli;
    cli.start(ORVALIN_CLI_PATH, {QString::fromStdString(volume->mountPath())});
    QVERIFY(cli.waitForStarted());
    while (!cli.canReadLine() && cli.waitForReadyRead(10000)) {
    }
    QVERIFY(cli.readLine().startsWith("Testing "));
    ::kill(static_cast<pid_t>(cli.processId()), SIGSTOP);
    const auto entries = [&volume] {
        return std::distance(std::filesystem::directory_iterator(volume->mountPath()),
                             std::filesystem::directory_iterator());
    };
    const auto before = entries();

    SystemWindow window(volume->mountPath());
    QVERIFY(window.letter != '\0');
    window.form->Memo1->setPlainText("the last run's log");
    try {
        window.form->TestButtonClick();
        QFAIL("the run was not refused");
    } catch (const DriveInUse& error) {
        QCOMPARE(error.holder(), cli.processId());
        QVERIFY2(QString(error.what()).contains(QString("process %1").arg(cli.processId())),
                 error.what());
    }
    QCOMPARE(entries(), before);
    QCOMPARE(window.form->Memo1->toPlainText(), "the last run's log");
    QVERIFY(window.form->TestButton->isEnabled());
    // The command line, asked for the same drive meanwhile, refuses it in the same words.
    QCOMPARE(window.form->lVerdict->toolTip(), commandLineVerdict({}, volume->mountPath()));
    QCOMPARE(entries(), before);

    ::kill(static_cast<pid_t>(cli.processId()), SIGCONT);
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
}

// A scratch volume with what prepare puts on it, made read-only after that if asked.
MakeVolume scratchVolume(const std::function<void(const std::string&)>& prepare = {},
                         bool readOnly = false, std::int64_t sizeBytes = 8 * 1024 * 1024) {
    return [prepare, readOnly, sizeBytes](std::string& whyNot) -> std::optional<TestVolume> {
        ScratchVolume::Options options;
        options.sizeBytes = sizeBytes;
        std::shared_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
        if (!volume) {
            return std::nullopt;
        }
        if (prepare) {
            prepare(volume->mountPath());
        }
        if (readOnly && !volume->remountReadOnly()) {
            whyNot = "the volume cannot be made read-only";
            return std::nullopt;
        }
        return TestVolume{volume->mountPath(), volume};
    };
}

// A stick sold as 64 MiB over 16 MiB of flash, with the exFAT sticks ship with.
std::optional<TestVolume> wrappingFake(std::string& whyNot) {
    whyNot = FaultyVolume::unavailableReason();
    if (!whyNot.empty()) {
        return std::nullopt;
    }
    auto volume = std::make_shared<FaultyVolume>([](const std::string& scratch) {
        DeviceSetup setup = wrappingDisk(scratch, 16 * 1024 * 1024, 4);
        setup.formatOptions.clear();
        setup.fileSystem = "exfat";
        return setup;
    });
    return TestVolume{volume->mountPath(), volume};
}

void RunKindsThroughWindowTest::bothProgramsGiveTheSameVerdictAndReason_data() {
    QTest::addColumn<MakeVolume>("volume");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("stop"); // Abort in the window, Ctrl-C on the command line
    QTest::newRow("healthy") << scratchVolume() << "TestButton" << QStringList() << "PASS" << false;
    QTest::newRow("healthy, fake test")
        << scratchVolume() << "FakeTestButton" << QStringList("--capacity") << "PASS" << false;
    QTest::newRow("wrap-around fake, fake test") << MakeVolume(wrappingFake) << "FakeTestButton"
                                                 << QStringList("--capacity") << "FAIL" << false;
    QTest::newRow("read-only") << scratchVolume({}, true) << "TestButton" << QStringList()
                               << "NOT TESTED" << false;
    QTest::newRow("full of earlier test files")
        << scratchVolume([](const std::string& path) { fillWith(path, "FILE0001.XXX"); })
        << "TestButton" << QStringList() << "NOT TESTED" << false;
    QTest::newRow("no free space")
        << scratchVolume([](const std::string& path) { fillWith(path, "photo.jpg"); })
        << "FakeTestButton" << QStringList("--capacity") << "NOT TESTED" << false;
    QTest::newRow("quick check where it cannot reserve")
        << scratchVolume() << "QuickButton" << QStringList("--quick") << "NOT TESTED" << false;
    // Big enough that the run is still writing when the stop comes.
    QTest::newRow("stopped") << scratchVolume({}, false, 256 * 1024 * 1024) << "TestButton"
                             << QStringList() << "STOPPED" << true;
}

// Each program runs on a fresh volume of its own, made alike.
void RunKindsThroughWindowTest::bothProgramsGiveTheSameVerdictAndReason() {
    QFETCH(MakeVolume, volume);
    QFETCH(QString, button);
    QFETCH(QStringList, options);
    QFETCH(QString, word);
    QFETCH(bool, stop);
    std::string whyNot;
    const std::optional<TestVolume> forWindow = volume(whyNot);
    const std::optional<TestVolume> forCommandLine =
        forWindow ? volume(whyNot) : std::optional<TestVolume>();
    if (!forCommandLine) {
        QSKIP(qPrintable(QString::fromStdString("no volume: " + whyNot)));
    }
    // The command line asks nothing: the window's user says yes to what it asks.
    const QString inWindow = sameForBoth(
        windowVerdict(button, forWindow->mountPath, stop, QMessageBox::Yes), forWindow->mountPath);
    const QString onCommandLine = sameForBoth(
        commandLineVerdict(options, forCommandLine->mountPath, stop), forCommandLine->mountPath);
    QVERIFY2(inWindow.startsWith(word + ": "), qPrintable(inWindow));
    QCOMPARE(inWindow, onCommandLine);
}

void RunKindsThroughWindowTest::theHomeDriveIsFilledOnlyOnceTheUserSaysYes_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Test") << "TestButton";
    QTest::newRow("Fake test") << "FakeTestButton";
}

void RunKindsThroughWindowTest::theHomeDriveIsFilledOnlyOnceTheUserSaysYes() {
    QFETCH(QString, button);
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount({}, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    // The drive letters stay where they are kept, not in the new home folder.
    const QByteArray home = qgetenv("HOME");
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.isEmpty() ? home + "/.local/state" : state);
    qputenv("HOME", QByteArray::fromStdString(volume->mountPath()));
    const auto restore = qScopeGuard([&home, &state] {
        qputenv("HOME", home);
        if (state.isEmpty()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", state);
        }
    });
    // The box's default answer is No, and No writes nothing.
    QString asked;
    askedBeforeWriting(button, volume->mountPath(), asked);
    QVERIFY2(asked.contains("holds your home folder") &&
                 asked.contains("programs may fail to save their files"),
             qPrintable(asked));

    // The command line keeps refusing it without --force.
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(volume->mountPath()));
    cli.setProcessEnvironment(environment);
    cli.start(ORVALIN_CLI_PATH, {QString::fromStdString(volume->mountPath())});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 2);
    QVERIFY(cli.readAllStandardError().contains("holds your home folder"));
}

void RunKindsThroughWindowTest::aDriveThatHoldsFilesIsWrittenOnlyOnceTheUserSaysYes_data() {
    theHomeDriveIsFilledOnlyOnceTheUserSaysYes_data();
}

// The user hears what a fake drive does to the files on it before anything is written; No, the
// default, writes nothing.
void RunKindsThroughWindowTest::aDriveThatHoldsFilesIsWrittenOnlyOnceTheUserSaysYes() {
    QFETCH(QString, button);
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount({}, whyNot);
    if (!volume) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    std::ofstream(volume->mountPath() + "/photo.jpg") << "holiday";
    QString asked;
    askedBeforeWriting(button, volume->mountPath(), asked);
    QVERIFY2(asked.contains("holds 1 file (7 bytes) besides test files") &&
                 asked.contains("land on the files and destroy them"),
             qPrintable(asked));
}

// A drive whose free space can no longer be read once the run has tested its first blocks has
// gone: the window ends the run as the command line does, in the same words.
void RunKindsThroughWindowTest::aDriveThatGoesAwayEndsTheRunInTheCommandLinesWords() {
    const auto goesAway = [](FakeDevice& device) {
        return [&device](const RunFigures& figures) {
            if (figures.bytesTested > 0) {
                device.freeOverride = -1; // its mount path no longer leads to it
            }
        };
    };
    FakeDevice windowDrive(FormFixture::DefaultCapacity);
    WindowOver window(windowDrive);
    window.form->onProgress = goesAway(windowDrive);
    QTest::mouseClick(window.form->TestButton, Qt::LeftButton);

    FakeDevice cliDrive(FormFixture::DefaultCapacity);
    const QStringList expected =
        commandLineRun(cliDrive, RunKind::Plain, window.name(), goesAway(cliDrive));
    const QString verdict = window.form->lVerdict->toolTip();
    QVERIFY2(verdict.startsWith(
                 QString::fromStdString("NOT TESTED " + window.name() + ": the drive went away; ")),
             qPrintable(verdict));
    QCOMPARE(withoutTimes(verdict), withoutTimes(expected.last()));
    QCOMPARE(window.form->windowTitle(), "NOT TESTED - Orvalin");
}

QTEST_MAIN(RunKindsThroughWindowTest)
#include "RunKindsThroughWindowTest.moc"
