// Saves a picture of the window after a fake test on a drive that claims 64 MiB and holds 16:
// window_screenshot FILE.png. Not a test; the README's picture comes from it.
#include "DriveCombo.h"
#include "ShrunkDevice.h"
#include "TForm1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_screenshot FILE.png\n");
        return 2;
    }
    // Picking a drive makes its folder the current one.
    const QString picture = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // The drive's folder is where the fake device says its files are, so that the log and the
    // verdict name the same place.
    ShrunkDevice device(64 * 1024 * 1024, 16 * 1024 * 1024);
    const bool made = QDir().mkpath(QString::fromStdString(device.rootPath('E')));
    Drive drive;
    drive.letter = 'E';
    drive.mountPath = device.rootPath('E');
    drive.displayName = "STICK (E:)";
    drive.fileSystem = "vfat";
    TForm1 form(
        DriveTable({drive}), device, [] { return std::string("3:04:05 PM"); }, 1.0);
    form.show();
    form.DriveCB->pick(form.DriveCB->findData(QChar('E')));
    form.FakeTestButton->click();
    QApplication::processEvents();
    // The title bar is the window manager's; the picture shows it above the window's client area.
    std::printf("title: %s\n", qPrintable(form.windowTitle()));
    const bool saved = form.grab().save(picture);
    if (made) {
        QDir().rmdir(QString::fromStdString(drive.mountPath));
    }
    return saved ? 0 : 1;
}
