/*
 * Checks the main window against the system's real drive table on Linux by mounting small scratch
 * volumes, picking them in the drive selector and unmounting them with umount2. SystemWindow
 * builds the window the way the program does, from a SystemFileService over the table read at
 * start. followDrives keeps the window and that service on each re-read table, so mounts made
 * after the window opens show up in the selector. The tests skip when no scratch volume can be
 * mounted. The last test bounds, in milliseconds, how long a mount that does not answer may hold
 * up the event loop, a pick, a run and a new window.
 */
#include "BoxCloser.h"
#include "platform/SystemFileService.h"
#include "platform/tests/ScratchVolume.h"
#include "platform/tests/StoppedDaemon.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveCombo.h"
#include "ui/FileListBox.h"
#include "ui/TForm1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/mount.h>

namespace {

// A window over the system's drives, as the program opens it.
struct SystemWindow {
    // The table is read once here; the window gets that table and the same service, with a clock
    // fixed at "3:04:05 PM".
    SystemWindow() : files(DriveTable::readSystem()) {
        form = std::make_unique<TForm1>(
            files.table(), files, [] { return std::string("3:04:05 PM"); }, 1.0);
        form->show();
    }
    void followDrives() {
        // Each time the window reads the table again, the callback hands it to files too, so
        // pick's lookup by mount path sees the same drives the selector offers.
        form->followDrives(&DriveTable::readSystem,
                           [this](const DriveTable& drives) { files.setTable(drives); });
    }
    bool offers(const std::string& mountPath) const {
        // Each selector item carries its drive's mount path as tooltip data; the drive is offered
        // when any item matches.
        return form->DriveCB->findData(QString::fromStdString(mountPath), Qt::ToolTipRole) >= 0;
    }
    // Picks the drive at mountPath as the user does; false when the selector does not offer it.
    bool pick(const std::string& mountPath) {
        const Drive* drive = files.table().findByMountPath(mountPath);
        // The index is -1 when the service's table has no drive at mountPath or the selector has
        // no item for its letter.
        const int index =
            drive != nullptr ? form->DriveCB->findData(QChar::fromLatin1(drive->letter)) : -1;
        form->DriveCB->pick(index);
        return index >= 0;
    }

    SystemFileService files;
    std::unique_ptr<TForm1> form;
};

std::unique_ptr<ScratchVolume> mountStick(std::string& whyNot) {
    ScratchVolume::Options options;
    // 2 MiB with every other option left at its default; on failure the result is null, whyNot
    // says why, and callers skip.
    options.sizeBytes = 2 * 1024 * 1024;
    return ScratchVolume::mount(options, whyNot);
}

} // namespace

class SystemDrivesTest : public QObject {
    Q_OBJECT

private slots:
    void chosenStickCanBeUnmountedWithTheWindowOpen_data();
    void chosenStickCanBeUnmountedWithTheWindowOpen();
    void stickMountedWhileTheWindowIsOpenIsOfferedThenLeaves();
    void chosenStickThatGoesAwayLeavesNoDriveChosen();
    void aMountThatDoesNotAnswerHoldsUpNeitherTheWindowNorItsDriveList();
};

// The stick must be free to unmount both after only browsing a folder on it and after a test run
// on it.
void SystemDrivesTest::chosenStickCanBeUnmountedWithTheWindowOpen_data() {
    QTest::addColumn<bool>("afterRun");
    QTest::newRow("idle, a folder of the stick shown") << false;
    QTest::newRow("after a test run on it") << true;
}

void SystemDrivesTest::chosenStickCanBeUnmountedWithTheWindowOpen() {
    QFETCH(bool, afterRun);
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> stick = mountStick(whyNot);
    if (!stick) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    const std::string photos = stick->mountPath() + "/photos";
    QVERIFY(QDir().mkpath(QString::fromStdString(photos)));
    // One file, so the file list has exactly one entry to compare.
    std::ofstream(photos + "/one.jpg") << "x";
    const QString startFolder = QDir::currentPath();
    SystemWindow window;
    QVERIFY(window.pick(stick->mountPath()));
    window.form->DirLB->setDirectory(photos);
    QCOMPARE(window.form->FileLB->count(), 1);
    if (afterRun) {
        const BoxCloser yes(QMessageBox::Yes); // to the question about the file on the drive
        window.form->TestButtonClick();
        QVERIFY(!window.form->windowTitle().contains("NOT TESTED"));
    }

    // The window must not have moved the process's working folder onto the stick; umount2 with no
    // flags fails, with EBUSY, while the mount is busy.
    QCOMPARE(QDir::currentPath(), startFolder);
    QVERIFY2(::umount2(stick->mountPath().c_str(), 0) == 0, std::strerror(errno));
}

void SystemDrivesTest::stickMountedWhileTheWindowIsOpenIsOfferedThenLeaves() {
    SystemWindow window;
    window.followDrives();
    std::string whyNot;
    QElapsedTimer sinceMount;
    const std::unique_ptr<ScratchVolume> stick = mountStick(whyNot);
    if (!stick) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    sinceMount.start();
    // Polls for up to 2000 ms, then logs how long the drive took to appear.
    QTRY_VERIFY_WITH_TIMEOUT(window.offers(stick->mountPath()), 2000);
    qInfo("offered %lld ms after the mount", static_cast<long long>(sinceMount.elapsed()));
    // A drive that appears is offered but not chosen.
    QCOMPARE(window.form->drive(), '\0');

    QVERIFY2(::umount2(stick->mountPath().c_str(), 0) == 0, std::strerror(errno));
    QTRY_VERIFY_WITH_TIMEOUT(!window.offers(stick->mountPath()), 2000);
}

void SystemDrivesTest::chosenStickThatGoesAwayLeavesNoDriveChosen() {
    SystemWindow window;
    window.followDrives();
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> stick = mountStick(whyNot);
    if (!stick) {
        QSKIP(qPrintable(QString::fromStdString("no scratch volume: " + whyNot)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(window.offers(stick->mountPath()), 2000);
    QVERIFY(window.pick(stick->mountPath()));
    QCOMPARE(window.form->DirLB->Directory(), stick->mountPath());
    QVERIFY(!window.form->lFree->text().isEmpty());

    QVERIFY2(::umount2(stick->mountPath().c_str(), 0) == 0, std::strerror(errno));
    // Within 2 s of the unmount, no drive is chosen, the free-space label is empty and both lists
    // fall back to the process's working folder.
    QTRY_COMPARE_WITH_TIMEOUT(window.form->drive(), '\0', 2000);
    QCOMPARE(window.form->lFree->text(), QString());
    QCOMPARE(window.form->DirLB->Directory(), QDir::currentPath().toStdString());
    QCOMPARE(window.form->FileLB->Directory(), QDir::currentPath().toStdString());
}

// A FUSE volume whose daemon is stopped stands for any mount that does not answer (a hard NFS
// mount whose server has gone).
void SystemDrivesTest::aMountThatDoesNotAnswerHoldsUpNeitherTheWindowNorItsDriveList() {
    std::string whyNot;
    const auto stuck =
        ScratchVolume::mount({ScratchVolume::Kind::Exfat, 8 * 1024 * 1024, false, {}}, whyNot);
    if (!stuck) {
        QSKIP(qPrintable(QString::fromStdString("no exFAT volume: " + whyNot)));
    }
    SystemWindow window;
    window.followDrives();
    // stopped() is checked before anything is timed.
    StoppedDaemon stopped(stuck->fuseDaemonPid());
    QVERIFY(stopped.stopped());

    // The stick makes the window read the table again, which then waits a while on the mount.
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(20);
    const std::unique_ptr<ScratchVolume> stick = mountStick(whyNot);
    QVERIFY2(stick != nullptr, whyNot.c_str());
    QTRY_VERIFY_WITH_TIMEOUT(window.offers(stick->mountPath()), 2500);
    QTest::qWait(100); // a pause that ended in the last events is measured by the next tick
    QVERIFY2(longestPause < 300, qPrintable(QString("the window paused %1 ms").arg(longestPause)));

    // Picking it tells that it does not answer, without asking it.
    QVERIFY(window.offers(stuck->mountPath()));
    QElapsedTimer picking;
    picking.start();
    QVERIFY(window.pick(stuck->mountPath()));
    // Picking it must return in under 300 ms.
    QVERIFY(picking.elapsed() < 300);
    QVERIFY2(window.form->lFree->text().endsWith(": not answering"),
             qPrintable(window.form->lFree->text()));

    // Test on it says why nothing is written, in the command line's words, and waits on nothing.
    {
        BoxCloser boxes;
        QElapsedTimer testing;
        testing.start();
        window.form->TestButtonClick();
        QVERIFY(testing.elapsed() < 1000);
        // Exactly one box, whose text must contain " does not answer " and end with "it was not
        // tested".
        QCOMPARE(boxes.seen.size(), 1);
        QVERIFY2(boxes.seen.front().text.contains(" does not answer ") &&
                     boxes.seen.front().text.endsWith("it was not tested"),
                 qPrintable(boxes.seen.front().text));
    }

    QElapsedTimer opening;
    opening.start();
    // A new window reads the table in its constructor; it must be ready in under 2 s and still
    // list both volumes.
    const SystemWindow another;
    QVERIFY(opening.elapsed() < 2000);
    QVERIFY(another.offers(stick->mountPath()));
    QVERIFY(another.offers(stuck->mountPath()));
}

QTEST_MAIN(SystemDrivesTest)
#include "SystemDrivesTest.moc"
