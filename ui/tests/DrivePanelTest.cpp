/*
 * Exercises the main form's drive selector, folder list and file list against FormFixture's drives
 * E:, F: and G:, whose folders sit in a temporary folder and whose volumes are faked by the
 * fixture's device. Each test makes files and folders, picks a drive through the fixture, by keys
 * or by the mouse, and then compares labels, list entries and the counts of changed signals caught
 * by QSignalSpy. Failures inside event handlers do not reach the test directly; they are kept,
 * read back through keptIoCode, and cleanup fails any test that leaves one behind. Some tests hand
 * the form a new drive table through drivesChanged, to show that the choice follows a drive's
 * folder rather than its letter.
 */
#include "BoxCloser.h"
#include "FormFixture.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveCombo.h"
#include "ui/FileListBox.h"
#include "ui/HandlerExceptions.h"
#include "ui/ListItemDelegate.h"

#include <QAbstractItemView>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

// Expected lStatus1 text once the chosen drive has files on it; the data rows below put the
// threshold between 8192 and 8193 used bytes.
const QString Hint = "Delete all files to test the entire drive";

// Takes the exception a handler kept, rethrows it to learn its type and returns its IoException
// code; 0 means none was kept. An exception of any other type is not caught here and leaves the
// caller.
int keptIoCode() {
    try {
        if (std::exception_ptr kept = takeHandlerException()) {
            std::rethrow_exception(kept);
        }
    } catch (const IoException& error) {
        return error.code();
    }
    return 0;
}

// Indent level of each row as the list's delegate reads it; a folder list with the drive at the
// top and three subfolders gives {0, 1, 1, 1}.
QList<int> depths(const QListWidget* list) {
    QList<int> result;
    for (int row = 0; row < list->count(); ++row) {
        result << list->item(row)->data(ListItemDelegate::IndentRole).toInt();
    }
    return result;
}

// The fixture's drive with folderLetter's folder as it shows in a new table of the drives, under
// letter.
Drive driveAt(const FormFixture& fixture, char folderLetter, char letter) {
    Drive drive;
    drive.letter = letter;
    drive.mountPath = fixture.folder(folderLetter);
    // The name carries both letters, so driveAt(fixture, 'F', 'E') reads "F-drive (E:)" and the
    // entry shows which folder now sits behind letter E.
    drive.displayName = std::string(1, folderLetter) + "-drive (" + letter + ":)";
    drive.fileSystem = "tmpfs";
    return drive;
}

// The text a tool tip shows: Qt shows one that looks like markup as rich text.
QString shownAs(const QString& toolTip) {
    // Plain strings come back unchanged; anything Qt would render as rich text is parsed as HTML
    // and flattened, so tags drop out and an entity such as &lt; becomes the character it stands
    // for.
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip;
    }
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

QStringList driveEntries(const DriveCombo& combo) {
    // Texts of every combo entry in row order, so a whole drive list can be compared at once.
    QStringList entries;
    for (int index = 0; index < combo.count(); ++index) {
        entries << combo.itemText(index);
    }
    return entries;
}

} // namespace

class DrivePanelTest : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this after every test function: a handler exception still kept at that point
    // fails the test, so a test that expects one must take it through keptIoCode.
    void cleanup() { QVERIFY(!takeHandlerException()); }
    void labelsGiveSizeFreeSpaceAndTheHint_data();
    void labelsGiveSizeFreeSpaceAndTheHint();
    void noDriveIsChosenUntilTheUserPicks();
    void eachDriveShowsTheThemesIconForItsKind();
    void eachPickByKeysOrMouseRaisesOneChange();
    void pickingTheDriveShownAgainKeepsTheLists();
    void driveThatCannotBeEnteredKeepsTheLists();
    void folderListShowsThePathThenSortedVisibleSubfolders();
    void folderListThatOverflowsGetsAScrollBar_data();
    void folderListThatOverflowsGetsAScrollBar();
    void movingTheHighlightOpensThatFolder();
    void folderThatCannotBeEnteredKeepsTheList();
    void fileListShowsOrdinaryVisibleFilesSorted();
    void fileListKeepsWhatItShowsWhenTheFolderCannotBeEntered();
    void listsAreNotReadAgainAfterARun();
    void chosenDriveStaysChosenWhileOthersComeAndGo();
    void chosenDriveThatGoesAwayLeavesNoDriveChosen();
    void textsFromADriveShowAsTheyAre();
};

void DrivePanelTest::labelsGiveSizeFreeSpaceAndTheHint_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("free");
    QTest::addColumn<QString>("sizeText");
    QTest::addColumn<QString>("freeText");
    QTest::addColumn<QString>("status1");
    // Worked case: 1,048,576 minus 1,040,384 is 8,192 used bytes, which do not yet raise the hint,
    // so lStatus1 is empty.
    QTest::newRow("8192 bytes used")
        << qint64(1048576) << qint64(1040384) << "1,048,576 bytes on E:"
        << "1,040,384 bytes free on E:" << QString();
    // One byte less free makes 8,193 used, and the hint appears.
    QTest::newRow("8193 bytes used")
        << qint64(1048576) << qint64(1040383) << "1,048,576 bytes on E:"
        << "1,040,383 bytes free on E:" << Hint;
    // Both queries report -1: the labels print -1 as given and no hint shows.
    QTest::newRow("failed queries") << qint64(-1) << qint64(-1) << "-1 bytes on E:"
                                    << "-1 bytes free on E:" << QString();
}

void DrivePanelTest::labelsGiveSizeFreeSpaceAndTheHint() {
    QFETCH(qint64, size);
    QFETCH(qint64, free);
    QFETCH(QString, sizeText);
    QFETCH(QString, freeText);
    QFETCH(QString, status1);
    FormFixture fixture;
    fixture.device.capacity = size;
    fixture.device.freeOverride = free;
    fixture.form->show();
    // A leftover status2 text before the pick, which the pick must clear.
    fixture.form->setStatus2("stale");
    fixture.pick('E');

    QCOMPARE(fixture.form->lSize->text(), sizeText);
    QCOMPARE(fixture.form->lFree->text(), freeText);
    QCOMPARE(fixture.form->lStatus1->text(), status1);
    QCOMPARE(fixture.form->lStatus2->text(), QString());
    // The free label is at least as wide as its text in its own font, so the value is not cut off.
    QVERIFY(fixture.form->lFree->width() >=
            fixture.form->lFree->fontMetrics().horizontalAdvance(freeText));
}

void DrivePanelTest::noDriveIsChosenUntilTheUserPicks() {
    // The fixture lists E:, F: and G:; the combo shows the first entry's text, yet both the combo
    // and the form report no drive ('\0') until a pick.
    FormFixture fixture;
    QCOMPARE(fixture.form->DriveCB->count(), 3);
    QCOMPARE(fixture.form->DriveCB->currentText(), "E-drive (E:)");
    QCOMPARE(fixture.form->DriveCB->Drive(), '\0');
    QCOMPARE(fixture.form->drive(), '\0');
}

void DrivePanelTest::eachDriveShowsTheThemesIconForItsKind() {
    // A theme with drive icons but none for network drives.
    QTemporaryDir themes;
    const QString theme = themes.path() + "/Drives";
    QDir().mkpath(theme + "/16x16/devices");
    QFile index(theme + "/index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    // A minimal index.theme with one fixed 16-pixel directory, so QIcon can find the three PNGs
    // written below by name.
    index.write("[Icon Theme]\nName=Drives\nDirectories=16x16/devices\n\n"
                "[16x16/devices]\nSize=16\nType=Fixed\n");
    index.close();
    QPixmap image(16, 16);
    image.fill(Qt::darkCyan);
    for (const char* name : {"drive-harddisk", "drive-removable-media", "drive-optical"}) {
        QVERIFY(image.save(theme + "/16x16/devices/" + name + ".png"));
    }
    // Theme icons follow the theme in use, so the test's theme stays until the test ends.
    struct ThemeInUse {
        QStringList searchPaths = QIcon::themeSearchPaths();
        QString name = QIcon::themeName();
        // Declared after themes, so it is destroyed first and the previous search paths and theme
        // name are back before the temporary theme folder is removed.
        ~ThemeInUse() {
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setThemeName(name);
        }
    } previousTheme;
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName("Drives");

    std::vector<Drive> drives;
    for (const auto& [letter, kind] : {std::pair{'C', DriveKind::Fixed},
                                       {'D', DriveKind::Removable},
                                       {'E', DriveKind::Optical},
                                       {'F', DriveKind::Network}}) {
        Drive drive;
        drive.letter = letter;
        drive.kind = kind;
        drives.push_back(drive);
    }
    const DriveTable table(drives);
    const DriveCombo combo(table, 1.0);

    QCOMPARE(combo.itemIcon(0).name(), "drive-harddisk");
    QCOMPARE(combo.itemIcon(1).name(), "drive-removable-media");
    QCOMPARE(combo.itemIcon(2).name(), "drive-optical");
    // The network drive gets no theme name, yet its icon is not null: it is supplied from outside
    // the theme.
    QCOMPARE(combo.itemIcon(3).name(), QString());
    QVERIFY(!combo.itemIcon(3).isNull());
}

void DrivePanelTest::eachPickByKeysOrMouseRaisesOneChange() {
    // Read before the fixture exists, to show that a pick leaves the process's current folder
    // alone.
    const QString startFolder = QDir::currentPath();
    FormFixture fixture;
    fixture.form->show();
    QSignalSpy changes(fixture.form->DriveCB, &DriveCombo::changed);
    // Down from E:, the first entry, moves to F: and must raise exactly one changed signal.
    QTest::keyClick(fixture.form->DriveCB, Qt::Key_Down);

    QCOMPARE(changes.count(), 1);
    QCOMPARE(fixture.form->drive(), 'F');
    // 67,108,864 is FormFixture::DefaultCapacity, 64 × 1024 × 1024, grouped with commas.
    QCOMPARE(fixture.form->lSize->text(), "67,108,864 bytes on F:");
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('F'));
    // The shown folder is the list's own: making it current would keep the drive busy.
    QCOMPARE(QDir::currentPath(), startFolder);

    QTest::keyClick(fixture.form->DriveCB, Qt::Key_Up);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(fixture.form->drive(), 'E');
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('E'));

    // Picking the chosen drive again from the drop-down list is a pick too.
    fixture.form->DriveCB->showPopup();
    QAbstractItemView* entries = fixture.form->DriveCB->view();
    // A click at the centre of row 0 of the open popup, which is E:, the drive already chosen.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                      entries->visualRect(entries->model()->index(0, 0)).center());
    QCOMPARE(changes.count(), 3);
    QCOMPARE(fixture.form->drive(), 'E');
}

void DrivePanelTest::pickingTheDriveShownAgainKeepsTheLists() {
    FormFixture fixture;
    fixture.pick('E');
    // Made after E: was listed, so they show only if the lists are read again.
    fixture.makeFile('E', "late.txt");
    fixture.makeFolder('E', "late");
    // A foreign value, to see whether the repeated pick recomputes status1.
    fixture.form->lStatus1->setText("elsewhere");
    QSignalSpy folderChanges(fixture.form->DirLB, &DirectoryListBox::changed);
    fixture.pick('E');

    // The repeated pick leaves both lists as they were and raises no folder change, yet it does
    // clear status1.
    QCOMPARE(folderChanges.count(), 0);
    QCOMPARE(fixture.fileEntries(), QStringList());
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)"}));
    QCOMPARE(fixture.form->lStatus1->text(), QString());
}

void DrivePanelTest::driveThatCannotBeEnteredKeepsTheLists() {
    FormFixture fixture;
    fixture.makeFile('E', "kept.txt");
    fixture.pick('E');
    // G: is in the drive table but its folder was never made, so entering it fails.
    fixture.pick('G');

    // The failure surfaces as a kept handler exception carrying MissingFolder, the code
    // FormFixture.h gives per platform.
    QCOMPARE(keptIoCode(), MissingFolder);
    // The drive and its size label move to G:, while the folder list, its folder and the file list
    // stay on E:.
    QCOMPARE(fixture.form->drive(), 'G');
    QCOMPARE(fixture.form->lSize->text(), "67,108,864 bytes on G:");
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('E'));
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)"}));
    QCOMPARE(fixture.fileEntries(), QStringList({"kept.txt"}));
}

void DrivePanelTest::folderListShowsThePathThenSortedVisibleSubfolders() {
    FormFixture fixture;
    // The hidden '.hidden' and the folders inside beta must not show at the root, nor may the file
    // below.
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden", "beta/inner", "beta/Deep"}) {
        fixture.makeFolder('E', name);
    }
    fixture.makeFile('E', "file.txt");
    fixture.pick('E');

    // Subfolders sort without regard to case (Alpha, beta, gamma) below the drive's own entry,
    // which carries its display name.
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)", "Alpha", "beta", "gamma"}));
    QCOMPARE(depths(fixture.form->DirLB), QList<int>({0, 1, 1, 1}));
    // The highlight sits on the open folder, here the drive itself at row 0.
    QCOMPARE(fixture.form->DirLB->currentRow(), 0);

    fixture.form->DirLB->setDirectory(fixture.folder('E', "beta"));
    // Opening beta shows the chain from the drive down to beta, then beta's children one level
    // deeper, again sorted ignoring case (Deep before inner), with the highlight on beta at row 1.
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)", "beta", "Deep", "inner"}));
    QCOMPARE(depths(fixture.form->DirLB), QList<int>({0, 1, 2, 2}));
    QCOMPARE(fixture.form->DirLB->currentRow(), 1);
}

void DrivePanelTest::folderListThatOverflowsGetsAScrollBar_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<bool>("scrollBar");
    QTest::newRow("a few") << 3 << false;
    // Sixty folders overflow the list's 361-pixel height; three do not.
    QTest::newRow("more than the box holds") << 60 << true;
}

void DrivePanelTest::folderListThatOverflowsGetsAScrollBar() {
    QFETCH(int, folders);
    QFETCH(bool, scrollBar);
    FormFixture fixture;
    for (int i = 0; i < folders; ++i) {
        fixture.makeFolder('E', "folder" + std::to_string(i));
    }
    fixture.form->show();
    fixture.pick('E');
    // Lets the shown list lay itself out, so the scroll bar's visibility reflects its contents.
    QCoreApplication::processEvents();

    QCOMPARE(fixture.form->DirLB->verticalScrollBar()->isVisible(), scrollBar);
    if (scrollBar) {
        // The last folder can be reached through the bar alone.
        fixture.form->DirLB->verticalScrollBar()->setValue(
            fixture.form->DirLB->verticalScrollBar()->maximum());
        const QRect last = fixture.form->DirLB->visualItemRect(
            fixture.form->DirLB->item(fixture.form->DirLB->count() - 1));
        QVERIFY(fixture.form->DirLB->viewport()->rect().contains(last));
    }
}

void DrivePanelTest::movingTheHighlightOpensThatFolder() {
    const QString startFolder = QDir::currentPath();
    FormFixture fixture;
    fixture.makeFolder('E', "one/two");
    fixture.makeFile('E', "one/in-one.txt");
    fixture.pick('E');
    QSignalSpy folderChanges(fixture.form->DirLB, &DirectoryListBox::changed);
    fixture.form->DirLB->setFocus();
    // Down moves the highlight from the drive's row to 'one', which opens it without Enter.
    QTest::keyClick(fixture.form->DirLB, Qt::Key_Down);

    // QTRY_COMPARE keeps processing events until the folder matches or it times out.
    QTRY_COMPARE(fixture.form->DirLB->Directory(), fixture.folder('E', "one"));
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)", "one", "two"}));
    QCOMPARE(fixture.fileEntries(), QStringList({"in-one.txt"}));
    QCOMPARE(QDir::currentPath(), startFolder);
    QCOMPARE(folderChanges.count(), 1);

    // Enter on the folder already open neither re-reads nor raises a change.
    fixture.makeFolder('E', "one/three");
    fixture.makeFile('E', "one/new.txt");
    QTest::keyClick(fixture.form->DirLB, Qt::Key_Return);
    // Gives any handling of the Enter key time to run before the counts are checked.
    QTest::qWait(20);
    QCOMPARE(folderChanges.count(), 1);
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)", "one", "two"}));
    QCOMPARE(fixture.fileEntries(), QStringList({"in-one.txt"}));
}

void DrivePanelTest::folderThatCannotBeEnteredKeepsTheList() {
    FormFixture fixture;
    fixture.makeFolder('E', "gone");
    fixture.makeFolder('E', "stays");
    fixture.makeFile('E', "top.txt");
    fixture.pick('E');
    // Removed after listing, so its row still shows but entering it fails.
    QDir(QString::fromStdString(fixture.folder('E', "gone"))).removeRecursively();
    // Moving the highlight to 'gone' tries to open it; processEvents lets that handler run.
    fixture.form->DirLB->setCurrentRow(1);
    QCoreApplication::processEvents();

    QCOMPARE(keptIoCode(), MissingFolder);
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('E'));
    QCOMPARE(fixture.folderEntries(), QStringList({"E-drive (E:)", "gone", "stays"}));
    // The list, its folder and even the highlight on the failed row stay as they were.
    QCOMPARE(fixture.form->DirLB->currentRow(), 1);
    QCOMPARE(fixture.fileEntries(), QStringList({"top.txt"}));
}

void DrivePanelTest::fileListShowsOrdinaryVisibleFilesSorted() {
    FormFixture fixture;
    // Worked order: ignoring case, 'A.txt' comes before 'a0' because '.' sorts below '0', then
    // 'b.txt' and 'C'; '.dot' is hidden and the folder is not a file.
    for (const char* name : {"b.txt", "A.txt", ".dot", "C", "a0"}) {
        fixture.makeFile('E', name);
    }
    fixture.makeFolder('E', "folder");
    fixture.pick('E');

    QCOMPARE(fixture.fileEntries(), QStringList({"A.txt", "a0", "b.txt", "C"}));
}

void DrivePanelTest::fileListKeepsWhatItShowsWhenTheFolderCannotBeEntered() {
    FormFixture fixture;
    fixture.makeFile('E', "kept.txt");
    fixture.pick('E');
    // Called directly rather than from an event, so the IoException reaches the test instead of
    // being kept; QFAIL catches the case where nothing is thrown.
    try {
        fixture.form->FileLB->setDirectory(fixture.folder('E', "missing"));
        QFAIL("no exception");
    } catch (const IoException& error) {
        QCOMPARE(error.code(), MissingFolder);
    }
    // A failed setDirectory leaves the folder and its entries as they were.
    QCOMPARE(fixture.form->FileLB->Directory(), fixture.folder('E'));
    QCOMPARE(fixture.fileEntries(), QStringList({"kept.txt"}));
}

void DrivePanelTest::listsAreNotReadAgainAfterARun() {
    // 256 × 512 = 131,072 bytes, the total the closing lines of the log report.
    FormFixture fixture(256 * 512);
    fixture.makeFile('E', "before.txt");
    fixture.pick('E');
    bool made = false;
    // On the first write of the run a file lands on E:; made keeps it to one file.
    fixture.device.onWrite = [&](std::int64_t) {
        if (!made) {
            made = true;
            fixture.makeFile('E', "during.XXX");
        }
    };
    const BoxCloser yes(QMessageBox::Yes); // to the question about the file on the drive
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);
    // From the third line on, the log must be the closing lines: a blank, the finish notice, 0
    // errors and 131,072 bytes tested.
    QCOMPARE(fixture.log().mid(2), closingLines("131,072"));
    // The run itself does not re-read the file list.
    QCOMPARE(fixture.fileEntries(), QStringList({"before.txt"}));

    // Picking the drive already shown does not re-read it either.
    fixture.pick('E');
    QCOMPARE(fixture.fileEntries(), QStringList({"before.txt"}));

    fixture.pick('F');
    // Only a pick of another drive and back reads E: afresh, and during.XXX appears.
    fixture.pick('E');
    QCOMPARE(fixture.fileEntries(), QStringList({"before.txt", "during.XXX"}));
}

void DrivePanelTest::chosenDriveStaysChosenWhileOthersComeAndGo() {
    FormFixture fixture;
    fixture.makeFolder('F', "photos");
    fixture.pick('F');
    fixture.form->DirLB->setDirectory(fixture.folder('F', "photos"));
    QSignalSpy driveChanges(fixture.form->DriveCB, &DriveCombo::changed);
    QSignalSpy folderChanges(fixture.form->DirLB, &DirectoryListBox::changed);
    // E: went away; with letters in mount-table order, F: moved to E:.
    fixture.form->drivesChanged(
        DriveTable({driveAt(fixture, 'F', 'E'), driveAt(fixture, 'G', 'F')}));

    // The entry whose folder is the chosen one keeps the choice under its new letter, and the
    // folder list stays in photos.
    QCOMPARE(driveEntries(*fixture.form->DriveCB), QStringList({"F-drive (E:)", "G-drive (F:)"}));
    QCOMPARE(fixture.form->DriveCB->currentText(), "F-drive (E:)");
    QCOMPARE(fixture.form->drive(), 'E');
    QCOMPARE(fixture.form->lSize->text(), "67,108,864 bytes on E:");
    QCOMPARE(fixture.form->DirLB->Directory(), fixture.folder('F', "photos"));
    // Replacing the table is not a user pick, so neither the combo nor the folder list raises a
    // changed signal.
    QCOMPARE(driveChanges.count(), 0);
    QCOMPARE(folderChanges.count(), 0);
}

void DrivePanelTest::chosenDriveThatGoesAwayLeavesNoDriveChosen() {
    // Taken before the fixture, since this is the folder the lists fall back to.
    const QString startFolder = QDir::currentPath();
    FormFixture fixture;
    fixture.makeFolder('E', "photos");
    fixture.makeFile('E', "photos/one.jpg");
    fixture.form->show();
    fixture.pick('E');
    fixture.form->DirLB->setDirectory(fixture.folder('E', "photos"));
    QCOMPARE(fixture.fileEntries(), QStringList({"one.jpg"}));
    // The new table holds only F:, so E:, the chosen drive, is gone.
    fixture.form->drivesChanged(DriveTable({driveAt(fixture, 'F', 'F')}));

    QCOMPARE(driveEntries(*fixture.form->DriveCB), QStringList({"F-drive (F:)"}));
    // The combo still shows its one entry at row 0, but no drive is chosen and the size labels are
    // blank.
    QCOMPARE(fixture.form->DriveCB->currentIndex(), 0);
    QCOMPARE(fixture.form->drive(), '\0');
    QCOMPARE(fixture.form->lFree->text(), QString());
    QCOMPARE(fixture.form->lSize->text(), QString());
    // Both lists fall back to the process's current folder, compared in the system's separators as
    // the lists give paths.
    QCOMPARE(QString::fromStdString(fixture.form->DirLB->Directory()),
             QDir::toNativeSeparators(startFolder));
    QCOMPARE(QString::fromStdString(fixture.form->FileLB->Directory()),
             QDir::toNativeSeparators(startFolder));
}

// A stick's label, folders and files are the stick's own: markup in them is text, never
// formatting, and terminal sequences are characters like any other.
void DrivePanelTest::textsFromADriveShowAsTheyAre() {
    // A 32,768-byte volume for the run at the end of the test.
    FormFixture fixture(64 * 512);
    // A label may hold a slash; a name cannot.
    const std::string label = "<b>bold</b>\x1b[31m";
#ifdef _WIN32
    // Windows names hold neither angle brackets nor control characters; entities they may.
    const std::string name = "&lt;b&gt;bold &amp;";
#else
    const std::string name = "<b>bold<br>\x1b[31m";
#endif
    // A folder named name inside a folder named name, with a file beside the inner folder.
    fixture.makeFolder('E', name + "/" + name);
    fixture.makeFile('E', name + "/" + name + ".txt");
    Drive stick = driveAt(fixture, 'E', 'H');
    // The stick's root is the outer folder, so its listing is the inner folder and the file.
    stick.mountPath = fixture.folder('E', name);
    stick.displayName = label + " (H:)";
    // E: stays listed ahead of the stick, which takes index 1 in the combo.
    fixture.form->drivesChanged(DriveTable({driveAt(fixture, 'E', 'E'), stick}));
    fixture.form->show();
    fixture.pick('H');

    const QString shownLabel = QString::fromStdString(stick.displayName);
    const QString shownName = QString::fromStdString(name);
    QCOMPARE(fixture.form->DriveCB->currentText(), shownLabel);
    // The stick's tool tip, read as Qt would show it, is exactly its mount path.
    QCOMPARE(shownAs(fixture.form->DriveCB->itemData(1, Qt::ToolTipRole).toString()),
             QString::fromStdString(stick.mountPath));
    // The root entry shows the raw label and the child entries the raw names, markup and escape
    // bytes included.
    QCOMPARE(fixture.folderEntries(), QStringList({shownLabel, shownName}));
    QCOMPARE(fixture.fileEntries(), QStringList({shownName + ".txt"}));
    const BoxCloser yes(QMessageBox::Yes); // to the question about the file on the drive
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);
    // After the run the form's tool tip, as shown, still holds the mount path literally; the raw
    // tip is printed on failure.
    QVERIFY2(shownAs(fixture.form->toolTip()).contains(QString::fromStdString(stick.mountPath)),
             qPrintable(fixture.form->toolTip()));
    // Every label in the form is set to plain text, so no drive-supplied string is rendered as
    // markup.
    for (const QLabel* shownText : fixture.form->findChildren<QLabel*>()) {
        QVERIFY2(shownText->textFormat() == Qt::PlainText, qPrintable(shownText->objectName()));
    }
}

QTEST_MAIN(DrivePanelTest)
#include "DrivePanelTest.moc"
