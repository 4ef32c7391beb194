/*
 * Checks the free path functions the folder list relies on: folderChain lists a path's folders
 * from its drive's root down, leafName gives the last part, childPath joins a name below a folder,
 * and driveHolding finds the drive whose mount path holds a path. The data rows differ per
 * platform, drive letters on Windows and mount points elsewhere. Results are turned into QStrings
 * before comparing so that failures print readably.
 */
#include "ui/FolderPaths.h"

#include <QTest>

// The folder list's path rules over this system's own paths: a drive's root ends with its
// separator, other folders do not.
class FolderPathsTest : public QObject {
    Q_OBJECT

private slots:
    void chainRunsFromTheDrivesRootDown_data();
    void chainRunsFromTheDrivesRootDown();
    void aPathBelongsToTheDeepestDriveHoldingIt_data();
    void aPathBelongsToTheDeepestDriveHoldingIt();
};

namespace {

// Converts a path vector for QCOMPARE against a QStringList.
QStringList asList(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) {
        list << QString::fromStdString(path);
    }
    return list;
}

// A drive with only a letter and a mount path, enough for these rows.
Drive driveAt(char letter, const std::string& root) {
    Drive drive;
    drive.letter = letter;
    drive.mountPath = root;
    return drive;
}

} // namespace

void FolderPathsTest::chainRunsFromTheDrivesRootDown_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("chain");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("child");
#ifdef _WIN32
    QTest::newRow("a letter's root") << "E:\\"
                                     << "E:\\" << QStringList{"E:\\"} << "E:\\"
                                     << "E:\\new";
    QTest::newRow("below a letter")
        << "Z:\\"
        << "Z:\\work\\main" << QStringList{"Z:\\", "Z:\\work", "Z:\\work\\main"} << "main"
        << "Z:\\work\\main\\new";
#else
    // A root's chain holds just the root, its leaf is the root itself, and a child is joined
    // without doubling the separator: "/" and "new" give "/new".
    QTest::newRow("the system's root") << "/"
                                       << "/" << QStringList{"/"} << "/"
                                       << "/new";
    QTest::newRow("below the system's root")
        << "/"
        << "/home/ann" << QStringList{"/", "/home", "/home/ann"} << "ann"
        << "/home/ann/new";
    QTest::newRow("a mounted drive's root") << "/media/E"
                                            << "/media/E" << QStringList{"/media/E"} << "E"
                                            << "/media/E/new";
    QTest::newRow("below a mounted drive")
        << "/media/E"
        << "/media/E/a/b" << QStringList{"/media/E", "/media/E/a", "/media/E/a/b"} << "b"
        << "/media/E/a/b/new";
#endif
}

void FolderPathsTest::chainRunsFromTheDrivesRootDown() {
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(QStringList, chain);
    QFETCH(QString, leaf);
    QFETCH(QString, child);
    QCOMPARE(asList(folderChain(root.toStdString(), path.toStdString())), chain);
    QCOMPARE(QString::fromStdString(leafName(path.toStdString())), leaf);
    QCOMPARE(QString::fromStdString(childPath(path.toStdString(), "new")), child);
}

void FolderPathsTest::aPathBelongsToTheDeepestDriveHoldingIt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<char>("letter");
#ifdef _WIN32
    QTest::newRow("another letter's root") << "C:\\" << 'C';
    QTest::newRow("a letter's root") << "F:\\" << 'F';
    QTest::newRow("below a letter") << "F:\\a\\b" << 'F';
    // No drive's root holds G:\a, so driveHolding returns null, shown as '\0'.
    QTest::newRow("no drive") << "G:\\a" << '\0';
#else
    // "/" is C:'s mount path here, so any path not under /media/E belongs to C:.
    QTest::newRow("the system's root") << "/" << 'C';
    QTest::newRow("a drive's root") << "/media/E" << 'E';
    // Held by both "/" and "/media/E", the deeper E: wins.
    QTest::newRow("below a drive") << "/media/E/a" << 'E';
    // A shared prefix is not enough: /media/EF is not below /media/E, so C: holds it.
    QTest::newRow("a name that only starts like a drive's") << "/media/EF" << 'C';
#endif
}

void FolderPathsTest::aPathBelongsToTheDeepestDriveHoldingIt() {
    QFETCH(QString, path);
    QFETCH(char, letter);
#ifdef _WIN32
    const DriveTable drives({driveAt('C', "C:\\"), driveAt('F', "F:\\")});
#else
    const DriveTable drives({driveAt('C', "/"), driveAt('E', "/media/E")});
#endif
    const Drive* holder = driveHolding(drives, path.toStdString());
    // A null holder becomes '\0' so rows with no drive compare like the rest.
    QCOMPARE(holder != nullptr ? holder->letter : '\0', letter);
}

QTEST_MAIN(FolderPathsTest)
#include "FolderPathsTest.moc"
