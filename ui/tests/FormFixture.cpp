/*
 * Builds and tears down the test window the UI tests share: a temporary folder with subfolders E
 * and F, a drive table of E:, F: and G: whose mount paths point into it, and a TForm1 over that
 * table, the fixture's device, a clock that always reads 3:04:05 PM and scale 1.0. Helpers turn a
 * letter and relative path into a native path, make files and folders there, pick drives, and read
 * back the list and log texts.
 */
#include "FormFixture.h"

#include "ui/DirectoryListBox.h"
#include "ui/DriveCombo.h"
#include "ui/FileListBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

FormFixture::FormFixture(std::int64_t capacity)
    : device(capacity), previousFolder_(QDir::currentPath()) {
    QDir(root_.path()).mkpath("E");
    QDir(root_.path()).mkpath("F");
    std::vector<Drive> drives;
    for (const char letter : {'E', 'F', 'G'}) {
        Drive drive;
        drive.letter = letter;
        drive.mountPath = folder(letter);
        drive.displayName = std::string(1, letter) + "-drive (" + letter + ":)";
        drive.fileSystem = "tmpfs";
        drives.push_back(drive);
    }
    form = std::make_unique<TForm1>(
        DriveTable(std::move(drives)), device, [] { return std::string("3:04:05 PM"); }, 1.0);
}

FormFixture::~FormFixture() {
    // The form goes first, before root_, the last member and so the first destroyed, removes the
    // folders it shows; then the current folder comes back.
    form.reset();
    QDir::setCurrent(previousFolder_);
}

std::string FormFixture::folder(char letter, const std::string& below) const {
    // In the system's own form, as its drive table and folder lists give paths.
    QString path = root_.path() + "/" + letter;
    if (!below.empty()) {
        path += "/" + QString::fromStdString(below);
    }
    return QDir::toNativeSeparators(path).toStdString();
}

void FormFixture::makeFolder(char letter, const std::string& below) const {
    QDir().mkpath(QString::fromStdString(folder(letter, below)));
}

void FormFixture::makeFile(char letter, const std::string& below) const {
    QFile file(QString::fromStdString(folder(letter, below)));
    // Opening for writing creates the empty file; QFile closes it on leaving scope.
    file.open(QIODevice::WriteOnly);
}

void FormFixture::pick(char letter) {
    form->DriveCB->pick(form->DriveCB->findData(QChar::fromLatin1(letter)));
}

QStringList FormFixture::log() const {
    return form->Memo1->toPlainText().split('\n');
}

QStringList FormFixture::folderEntries() const {
    QStringList entries;
    for (int row = 0; row < form->DirLB->count(); ++row) {
        entries << form->DirLB->item(row)->text();
    }
    return entries;
}

QStringList FormFixture::fileEntries() const {
    QStringList entries;
    for (int row = 0; row < form->FileLB->count(); ++row) {
        entries << form->FileLB->item(row)->text();
    }
    return entries;
}

QStringList closingLines(const QString& bytes, int errors) {
    // closingLines("131,072") gives " ", "Finished Testing", "0 errors" and "131,072 bytes
    // tested".
    return {" ", "Finished Testing", QString::number(errors) + " errors", bytes + " bytes tested"};
}

int execWithWatchdog() {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    return QApplication::exec();
}
