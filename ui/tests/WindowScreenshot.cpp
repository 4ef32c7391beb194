// Saves pictures of the window after a fake test on a drive that claims 64 MiB and holds 16, and
// of the drive map of that run: window_screenshot [--dark] WINDOW.png [MAP.png [BOX.png]]. --dark
// draws them in a dark theme; with BOX.png the drive holds a photo, and the box that asks before
// the test is saved there and answered No. Not a test; the README's pictures come from it.
#include "engine/tests/ShrunkDevice.h"
#include "ui/DriveCombo.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// A dark desktop theme, as such themes colour the Fusion style.
QPalette darkPalette() {
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x24, 0x24, 0x24);
    const QColor text(0xe8, 0xe8, 0xe8);
    QPalette dark(text, window, window.lighter(130), window.darker(200), window.darker(130), text,
                  Qt::white, base, window);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    }
    return dark;
}

QString absolute(const char* path) {
    return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
}

// Saves the picture of the box that asks before the run once it opens, and answers it No.
void saveBoxWhenAsked(const QString& picture, bool& saved) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, picture, &saved] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved = box->grab().save(picture);
            box->button(QMessageBox::No)->click();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const bool dark = argc > 1 && std::strcmp(argv[1], "--dark") == 0;
    const int first = dark ? 2 : 1;
    if (argc - first < 1 || argc - first > 3) {
        std::fprintf(stderr, "usage: window_screenshot [--dark] WINDOW.png [MAP.png [BOX.png]]\n");
        return 2;
    }
    if (dark) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(darkPalette());
    }
    const QString windowPicture = absolute(argv[first]);
    const QString mapPicture = argc - first >= 2 ? absolute(argv[first + 1]) : QString();
    const QString boxPicture = argc - first == 3 ? absolute(argv[first + 2]) : QString();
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
    bool boxSaved = true;
    const std::string photo = drive.mountPath + "/photo.jpg";
    if (!boxPicture.isEmpty()) {
        std::ofstream(photo) << std::string(2 * 1024 * 1024, 'p');
        boxSaved = false;
        saveBoxWhenAsked(boxPicture, boxSaved);
        form.FakeTestButton->click();
        std::remove(photo.c_str());
    }
    form.FakeTestButton->click();
    QApplication::processEvents();
    // The title bar is the window manager's; the picture shows it above the window's client area.
    std::printf("title: %s\n", qPrintable(form.windowTitle()));
    bool saved = form.grab().save(windowPicture);
    if (!mapPicture.isEmpty()) {
        form.MapButton->click();
        MapWindow* map = form.mapWindow();
        QApplication::processEvents();
        std::printf("map window: %s\n", qPrintable(map->windowTitle()));
        saved = map->grab().save(mapPicture) && saved;
    }
    if (made) {
        QDir().rmdir(QString::fromStdString(drive.mountPath));
    }
    return saved && boxSaved ? 0 : 1;
}
