#include "app/OrvalinApplication.h"
#include "platform/SystemFileService.h"
#include "ui/DriveCombo.h"
#include "ui/TForm1.h"
#include "ui/tests/BoxCloser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The window on Windows' own drive table and file service, on drives that window-cases.sh maps
// to tmpfs volumes under Wine: E: 2 MiB, F: 256 MiB, G: 4 MiB, each empty, and H: read-only. One
// test a drive.
namespace {

const QString FileName = "3-04-05_PM.XXX";

struct Window {
    Window() : files(DriveTable::readSystem()) {
        form = std::make_unique<TForm1>(
            files.table(), files, [] { return std::string("3:04:05 PM"); }, 1.0);
        form->show();
    }
    void pick(char letter) const {
        const int index = form->DriveCB->findData(QChar::fromLatin1(letter));
        QVERIFY2(index >= 0, "the drive is not listed");
        form->DriveCB->pick(index);
    }
    QStringList log() const { return form->Memo1->toPlainText().split('\n'); }

    SystemFileService files;
    std::unique_ptr<TForm1> form;
};

QString grouped(qint64 bytes) {
    return QLocale(QLocale::English).toString(bytes);
}

QStringList runLog(const QString& path, qint64 bytes) {
    return {"Testing \"" + QDir::toNativeSeparators(path) + "\"",
            grouped(bytes) + " bytes tested",
            " ",
            "Finished Testing",
            "0 errors",
            grouped(bytes) + " bytes tested"};
}

bool allOnes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray content = file.readAll();
    return !content.isEmpty() && content.count(char(0xFF)) == content.size();
}

} // namespace

class WindowOnDrivesTest : public QObject {
    Q_OBJECT

private slots:
    void plainRunFillsTheDriveWithTheExactLog();
    void abortStopsTheRunWithItsClosingLines();
    void capacityRunFindsEveryByteHeld();
    void readOnlyDriveShowsTheErrorBoxAndWritesNothing();
};

void WindowOnDrivesTest::plainRunFillsTheDriveWithTheExactLog() {
    Window window;
    window.pick('E');
    QTest::mouseClick(window.form->TestButton, Qt::LeftButton);

    const QString path = "E:/" + FileName;
    const qint64 bytes = QFileInfo(path).size();
    QVERIFY2(bytes > 1024 * 1024, "the test file does not fill the drive");
    QCOMPARE(window.log(), runLog(path, bytes));
    QCOMPARE(QDir("E:/").entryList(QDir::Files), QStringList({FileName}));
    QVERIFY2(allOnes(path), "the test file does not hold 0xFF throughout");
    QCOMPARE(window.form->windowTitle(), QString("PASS - Orvalin"));
}

void WindowOnDrivesTest::abortStopsTheRunWithItsClosingLines() {
    Window window;
    window.pick('F');
    const QString path = "F:/" + FileName;
    // Abort as a user does, once the run has written a few MiB.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QFileInfo(path).size() > 4 * 1024 * 1024 && window.form->AbortButton->isEnabled()) {
            watcher.stop();
            QTest::mouseClick(window.form->AbortButton, Qt::LeftButton);
        }
    });
    watcher.start(5);
    QTest::mouseClick(window.form->TestButton, Qt::LeftButton);

    const QStringList log = window.log();
    QCOMPARE(log.size(), 6);
    QCOMPARE(log[0], "Testing \"F:\\" + FileName + "\"");
    const qint64 tested = log[1].chopped(QString(" bytes tested").size()).remove(',').toLongLong();
    QCOMPARE(log.mid(2), runLog(path, tested).mid(2));
    QVERIFY2(tested > 0 && tested < 128 * 1024 * 1024, qPrintable(log[1]));
    QVERIFY(!window.form->AbortButton->isEnabled());
}

void WindowOnDrivesTest::capacityRunFindsEveryByteHeld() {
    Window window;
    window.pick('G');
    QTest::mouseClick(window.form->FakeTestButton, Qt::LeftButton);

    const QStringList log = window.log();
    QVERIFY2(log.contains("Finished Testing"), qPrintable(log.join('\n')));
    QCOMPARE(log.mid(log.indexOf("Finished Testing") + 1, 1), QStringList({"0 errors"}));
    QVERIFY2(log.last().startsWith("PASS G: ("), qPrintable(log.last()));
    QCOMPARE(window.form->windowTitle(), QString("PASS - Orvalin"));
}

// Wine reports a read-only mount as access denied, where Windows says the medium is
// write-protected: the code is Wine's, the box and what follows it are the window's.
void WindowOnDrivesTest::readOnlyDriveShowsTheErrorBoxAndWritesNothing() {
    Window window;
    window.pick('H');
    BoxCloser closer;
    QTest::mouseClick(window.form->TestButton, Qt::LeftButton);

    QTRY_COMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].text, QString("File access denied."));
    QCOMPARE(closer.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(QDir("H:/").entryList(QDir::Files), QStringList());
    QVERIFY(window.form->TestButton->isEnabled());
    QVERIFY(!window.form->AbortButton->isEnabled());
}

// The application object of the program itself: its error box shows what a handler throws.
int main(int argc, char** argv) {
    OrvalinApplication application(argc, argv);
    WindowOnDrivesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "WindowOnDrivesTest.moc"
