#include "DirectoryListBox.h"
#include "DriveCombo.h"
#include "FileListBox.h"
#include "PosixFileService.h"
#include "ScratchVolume.h"
#include "TForm1.h"

#include <QDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/mount.h>

namespace {

// A window over the system's drives, as the program opens it.
struct SystemWindow {
    SystemWindow() : files(DriveTable::readSystem()) {
        form = std::make_unique<TForm1>(
            files.table(), files, [] { return std::string("3:04:05 PM"); }, 1.0);
        form->show();
    }
    // Picks the drive at mountPath as the user does; false when the selector does not offer it.
    bool pick(const std::string& mountPath) {
        const Drive* drive = files.table().findByMountPath(mountPath);
        const int index =
            drive != nullptr ? form->DriveCB->findData(QChar::fromLatin1(drive->letter)) : -1;
        form->DriveCB->pick(index);
        return index >= 0;
    }

    PosixFileService files;
    std::unique_ptr<TForm1> form;
};

std::unique_ptr<ScratchVolume> mountStick(std::string& whyNot) {
    ScratchVolume::Options options;
    options.sizeBytes = 2 * 1024 * 1024;
    return ScratchVolume::mount(options, whyNot);
}

} // namespace

class SystemDrivesTest : public QObject {
    Q_OBJECT

private slots:
    void chosenStickCanBeUnmountedWithTheWindowOpen_data();
    void chosenStickCanBeUnmountedWithTheWindowOpen();
};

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
    std::ofstream(photos + "/one.jpg") << "x";
    const QString startFolder = QDir::currentPath();
    SystemWindow window;
    QVERIFY(window.pick(stick->mountPath()));
    window.form->DirLB->setDirectory(photos);
    QCOMPARE(window.form->FileLB->count(), 1);
    if (afterRun) {
        window.form->TestButtonClick();
        QVERIFY(!window.form->windowTitle().contains("NOT TESTED"));
    }

    QCOMPARE(QDir::currentPath(), startFolder);
    QVERIFY2(::umount2(stick->mountPath().c_str(), 0) == 0, std::strerror(errno));
}

QTEST_MAIN(SystemDrivesTest)
#include "SystemDrivesTest.moc"
