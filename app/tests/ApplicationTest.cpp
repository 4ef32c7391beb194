/*
 * Tests the application object: the title taken from the executable path, the error box shown when
 * a handler fails during a click, a run or a folder change, locale change forwarding, and markup
 * in an error reaching the box as literal text. BoxCloser records and closes each box; FormFixture
 * drives the form over its device.
 */
#include "app/ApplicationTitle.h"
#include "app/OrvalinApplication.h"
#include "ui/DirectoryListBox.h"
#include "ui/ExplainedError.h"
#include "ui/HandlerExceptions.h"
#include "ui/tests/BoxCloser.h"
#include "ui/tests/FormFixture.h"

#include <QDir>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// The box for a folder that is not there: its result code's text.
#ifdef _WIN32
const QString MissingFolderText = "Invalid filename.";
#else
const QString MissingFolderText = "File not found.";
#endif

OrvalinApplication& application() {
    // The tests run inside the OrvalinApplication made in main, so this cast holds.
    return *static_cast<OrvalinApplication*>(QCoreApplication::instance());
}

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void titleComesFromTheExecutableName_data();
    void titleComesFromTheExecutableName();
    void failedCreationShowsTheErrorBoxAndTheProgramGoesOn();
    void failureInsideARunShowsTheBoxAndTheRunGoesOn();
    void folderThatCannotBeOpenedShowsTheErrorBox();
    void localeChangeIsPassedOn();
    void errorBoxShowsAFoldersNameAsItIs();
};

void ApplicationTest::titleComesFromTheExecutableName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("installed") << "/usr/bin/orvalin"
                               << "Orvalin";
    QTest::newRow("upper case") << "/opt/ORVALIN"
                                << "Orvalin";
    // The name up to the first dot, first letter upper and the rest lower: drive.test.bin gives
    // Drive.
    QTest::newRow("cut at the first dot") << "/home/u.v/drive.test.bin"
                                          << "Drive";
    QTest::newRow("no folder") << "orvalin"
                               << "Orvalin";
    QTest::newRow("mixed") << "/x/mY-Tool"
                           << "My-tool";
    // Cutting at the first dot leaves nothing before it, so the title is empty.
    QTest::newRow("name starts with a dot") << "/x/.orvalin"
                                            << "";
}

void ApplicationTest::titleComesFromTheExecutableName() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

void ApplicationTest::failedCreationShowsTheErrorBoxAndTheProgramGoesOn() {
    // 64 blocks of 512 bytes: 32,768 bytes of free space, the figure in the closing lines.
    FormFixture fixture(64 * 512);
    fixture.form->show();
    fixture.pick('E');
    // A non-zero createCode makes file creation fail; the box text below is this code's.
    fixture.device.createCode = 5;
    BoxCloser closer;
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, "File access denied.");
    // The drive's folder is writable, so the system's reason is the code's own.
    QCOMPARE(closer.seen[0].informative, "Permission denied: the drive belongs to another user");
    QCOMPARE(closer.seen[0].title, application().title());
    QCOMPARE(application().title(), applicationTitle(QCoreApplication::applicationFilePath()));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(closer.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The failed click leaves one empty log line and Abort disabled: no run is in progress.
    QCOMPARE(fixture.log(), QStringList({""}));
    QVERIFY(!fixture.form->AbortButton->isEnabled());

    // With creation working again, the same form runs to its end without another box, so the
    // program went on.
    fixture.device.createCode = 0;
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);
    // mid(2) skips the log's first two lines.
    QCOMPARE(fixture.log().mid(2), closingLines("32,768"));
    QCOMPARE(closer.seen.size(), 1);
}

void ApplicationTest::failureInsideARunShowsTheBoxAndTheRunGoesOn() {
    // 1024 blocks, 524,288 bytes, so block 100 falls well inside the run.
    FormFixture fixture(1024 * 512);
    fixture.makeFolder('E', "gone");
    fixture.form->show();
    fixture.pick('E');
    // The folder stays listed but is gone from disk, so selecting it later fails to open.
    QDir(QString::fromStdString(fixture.folder('E', "gone"))).removeRecursively();
    bool moved = false;
    // At the write of block 100, once only, the list moves to the vanished folder, raising the
    // error while the run is under way.
    fixture.device.onWrite = [&](std::int64_t block) {
        if (block == 100 && !moved) {
            moved = true;
            fixture.form->DirLB->setCurrentRow(1);
            // The kept error shows once an event is delivered: slower than both the event
            // pacing and the box closer's timer, so one is due at the next pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    BoxCloser closer;
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, MissingFolderText);
    QCOMPARE(fixture.log(),
             QStringList({"Testing \"/media/E/3-04-05_PM.XXX\"", "524,288 bytes tested"}) +
                 closingLines("524,288"));
}

void ApplicationTest::folderThatCannotBeOpenedShowsTheErrorBox() {
    FormFixture fixture;
    fixture.makeFolder('E', "gone");
    fixture.form->show();
    fixture.pick('E');
    QDir(QString::fromStdString(fixture.folder('E', "gone"))).removeRecursively();
    BoxCloser closer;
    fixture.form->DirLB->setFocus();
    // Moving down selects the removed folder, whose opening fails in the handler.
    QTest::keyClick(fixture.form->DirLB, Qt::Key_Down);

    // QTRY_COMPARE lets the event loop run until the box has been seen.
    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, MissingFolderText);
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('E'));
}

void ApplicationTest::localeChangeIsPassedOn() {
    int changes = 0;
    application().setLocaleChangeHandler([&changes] { ++changes; });
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&application(), &change);
    // Cleared so nothing later calls a lambda whose counter has gone out of scope.
    application().setLocaleChangeHandler({});
    QCOMPARE(changes, 1);
}

// A map saved to a stick's folder named with markup: the box names the folder as it is.
void ApplicationTest::errorBoxShowsAFoldersNameAsItIs() {
    BoxCloser closer;
    // Queued for the event loop, so runHandler's error reaches the box through notify as a
    // handler's would.
    QTimer::singleShot(0, [] {
        runHandler([] {
            throw ExplainedError("Could not save \"/media/<b>bold</b>/map.svg\"",
                                 "No space left on <i>the drive</i>");
        });
    });
    QTRY_COMPARE(closer.seen.size(), 1);

    QVERIFY2(closer.seen[0].shown.contains("Could not save \"/media/<b>bold</b>/map.svg\""),
             qPrintable(closer.seen[0].shown.join('|')));
    QVERIFY2(closer.seen[0].shown.contains("No space left on <i>the drive</i>"),
             qPrintable(closer.seen[0].shown.join('|')));
}

int main(int argc, char** argv) {
    // The application object must exist before the tests, which cast the instance to it.
    OrvalinApplication app(argc, argv);
    ApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ApplicationTest.moc"
