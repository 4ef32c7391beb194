/*
 * Pins the main window's fixed layout: the places and sizes of controls and labels, captions, tab
 * order with Abort disabled or enabled, the log's instruction text, colours taken from the
 * application palette, the font and whether fixed and value texts fit, and how geometry scales
 * with a screen factor. Data rows use a widget's object name as their tag, and each test looks
 * that widget up by the tag. Most tests build a FormFixture; those that need another drive or
 * another scale build a TForm1 directly and restore the current folder themselves.
 */
#include "FormFixture.h"
#include "ui/DriveCombo.h"
#include "util/IntToStrWithCommas.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

class FormLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlsSitWhereTheLayoutPutsThem_data();
    void controlsSitWhereTheLayoutPutsThem();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();
    void showingTheWindowClearsTheValueLabels();
    void tabOrderStartsAtTheDriveSelector();
    void tabAndShiftTabFollowTheTabOrder_data();
    void tabAndShiftTabFollowTheTabOrder();
    void logPaneHoldsTheInstructions();
    void abortStartsDisabled();
    void everyTextTakesItsColoursFromThePalette();
    void chosenFontFitsEveryFixedText();
    void valueLabelsHoldTheLargestDrivesWithoutRunningIntoTheirNeighbours_data();
    void valueLabelsHoldTheLargestDrivesWithoutRunningIntoTheirNeighbours();
    void windowKeepsItsSizeFontAndTitle();
    void layoutAndFontScaleWithTheScreen();
};

void FormLayoutTest::controlsSitWhereTheLayoutPutsThem_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("DriveCB") << QRect(8, 24, 145, 22) << QString();
    QTest::newRow("TestButton") << QRect(8, 88, 75, 25) << "Test";
    QTest::newRow("Memo1") << QRect(464, 80, 241, 361) << QString();
    QTest::newRow("QuitButton") << QRect(8, 168, 75, 25) << "&Quit";
    QTest::newRow("AbortButton") << QRect(8, 128, 75, 25) << "Abort";
    QTest::newRow("DirLB") << QRect(88, 80, 209, 361) << QString();
    QTest::newRow("FileLB") << QRect(304, 80, 145, 361) << QString();
}

void FormLayoutTest::controlsSitWhereTheLayoutPutsThem() {
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    FormFixture fixture;
    // A tag with no matching child fails the QVERIFY below.
    const auto* control = fixture.form->findChild<QWidget*>(QTest::currentDataTag());
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), geometry);
    // Only buttons have a caption to compare; the other rows carry an empty one.
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
    }
}

void FormLayoutTest::labelsShowTheirWholeText_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QString>("text");
    QTest::newRow("lStatus1") << QPoint(328, 24) << "lStatus1";
    QTest::newRow("lFree") << QPoint(168, 40) << "lFree";
    QTest::newRow("lSize") << QPoint(168, 24) << "lSize";
    QTest::newRow("lStatus2") << QPoint(328, 40) << "lStatus2";
    QTest::newRow("Label2") << QPoint(8, 8) << "Select a Drive:";
    QTest::newRow("Label3") << QPoint(144, 64) << "Drive Contents";
    QTest::newRow("Label4") << QPoint(328, 64) << "Folder Contents";
    QTest::newRow("Label5") << QPoint(536, 64) << "Status/Error Messages";
    QTest::newRow("Label6") << QPoint(24, 456)
                            << "If you found this program to be useful, please consider making a "
                               "donation to  my PayPal account (" ORVALIN_PAYMENT_ADDRESS ").";
}

void FormLayoutTest::labelsShowTheirWholeText() {
    QFETCH(QPoint, place);
    QFETCH(QString, text);
    FormFixture fixture;
    const auto* label = fixture.form->findChild<QLabel*>(QTest::currentDataTag());
    QVERIFY(label != nullptr);
    // Before show, the value labels hold their own object names as text; show blanks them.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), place);
    // Every label is 13 pixels high and at least as wide as its text in its own font.
    QCOMPARE(label->height(), 13);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text));
}

void FormLayoutTest::showingTheWindowClearsTheValueLabels() {
    FormFixture fixture;
    fixture.form->show();
    // Show blanks the four value labels, while fixed captions such as Label2 keep their text.
    for (const QLabel* label : {fixture.form->lStatus1, fixture.form->lStatus2, fixture.form->lFree,
                                fixture.form->lSize}) {
        QCOMPARE(label->text(), QString());
    }
    QCOMPARE(fixture.form->Label2->text(), "Select a Drive:");
}

void FormLayoutTest::tabOrderStartsAtTheDriveSelector() {
    FormFixture fixture;
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    QCOMPARE(QApplication::focusWidget(), fixture.form->DriveCB);

    QStringList order;
    QWidget* control = fixture.form->DriveCB;
    // Walks the whole focus chain once, from DriveCB round to DriveCB, keeping only direct
    // children that take Tab focus; AbortButton is listed although disabled, since disabling does
    // not change its focus policy.
    do {
        if (control->parentWidget() == fixture.form.get() &&
            (control->focusPolicy() & Qt::TabFocus) != 0) {
            order << control->objectName();
        }
        control = control->nextInFocusChain();
    } while (control != fixture.form->DriveCB);
    QCOMPARE(order, QStringList({"DriveCB", "TestButton", "Memo1", "QuitButton", "AbortButton",
                                 "DirLB", "FileLB", "FakeTestButton", "QuickButton", "MapButton"}));
}

void FormLayoutTest::tabAndShiftTabFollowTheTabOrder_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("order");
    // The buttons beyond the original controls follow them.
    QTest::newRow("idle") << false << QStringList{"DriveCB",        "TestButton",  "Memo1",
                                                  "QuitButton",     "DirLB",       "FileLB",
                                                  "FakeTestButton", "QuickButton", "MapButton"};
    // Abort is enabled during a run, and takes its place in the order.
    QTest::newRow("running") << true
                             << QStringList{"DriveCB",     "TestButton", "Memo1",  "QuitButton",
                                            "AbortButton", "DirLB",      "FileLB", "FakeTestButton",
                                            "QuickButton", "MapButton"};
}

void FormLayoutTest::tabAndShiftTabFollowTheTabOrder() {
    QFETCH(bool, running);
    QFETCH(QStringList, order);
    FormFixture fixture;
    fixture.form->AbortButton->setEnabled(running);
    fixture.form->show();
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    const QString log = fixture.form->Memo1->toPlainText();
    const auto focused = [] { return QApplication::focusWidget()->objectName(); };

    // Starts from DriveCB, which holds focus once the window is active; order.size() presses of
    // Tab must wrap back to it.
    QStringList forward{focused()};
    for (int step = 0; step < order.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focused();
    }
    QCOMPARE(forward, order + QStringList{"DriveCB"});

    QStringList backward{focused()};
    for (int step = 0; step < order.size(); ++step) {
        // Shift+Tab arrives as Key_Backtab with Shift held; the walk must retrace the order in
        // reverse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << focused();
    }
    QStringList reversed(order.rbegin(), order.rend());
    QCOMPARE(backward, QStringList{"DriveCB"} + reversed);
    // The log's text is unchanged, so Tab left Memo1 by moving focus rather than typing a tab into
    // it.
    QCOMPARE(fixture.form->Memo1->toPlainText(), log);
}

void FormLayoutTest::logPaneHoldsTheInstructions() {
    FormFixture fixture;
    const QPlainTextEdit* memo = fixture.form->Memo1;
    const QStringList expected{
        "You can use this program to test a thumb drive ",
        "or memory stick, so long as it is visible to a ",
        "Windows computer..",
        "",
        "Delete all of the files on the drive and then ",
        "select it.  The program can only test memory ",
        "that does not already contain files.",
        "",
        "Click the Test button to start the test",
        "",
        "A series of files will be created on the drive.  ",
        "Each file is written twice and  read to confirm ",
        "correct contents",
        "",
        "No files are deleted by this test: it will not ",
        "destroy any of your data.",
        "",
        "The test files are not deleted by this program:: ",
        "you will have to remove them manually",
    };
    // Nineteen lines split on newlines; trailing spaces and blank lines are part of the expected
    // text.
    QCOMPARE(fixture.log(), expected);
    // The log stays editable, wraps at its own width and always shows its vertical bar.
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void FormLayoutTest::abortStartsDisabled() {
    FormFixture fixture;
    const QPushButton* abort = fixture.form->AbortButton;
    QVERIFY(!abort->isEnabled());
    // Disabled, Abort keeps the form's font.
    QCOMPARE(abort->font(), fixture.form->font());
    QVERIFY(fixture.form->TestButton->isEnabled());
    QVERIFY(fixture.form->QuitButton->isEnabled());
}

void FormLayoutTest::everyTextTakesItsColoursFromThePalette() {
    const QPalette previous = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    // Set before the fixture exists, so the form is built under the dark palette.
    QApplication::setPalette(dark);
    {
        FormFixture fixture;
        fixture.form->show();
        const QPushButton* abort = fixture.form->AbortButton;
        for (const bool enabled : {false, true}) {
            fixture.form->AbortButton->setEnabled(enabled);
            const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
            // Abort's text colour follows ButtonText in both groups: the disabled grey 0x808080
            // and the active 0xf0f0f0.
            QCOMPARE(abort->palette().color(group, abort->foregroundRole()),
                     dark.color(group, QPalette::ButtonText));
        }
        QCOMPARE(fixture.form->lStatus1->palette().color(fixture.form->lStatus1->foregroundRole()),
                 dark.color(QPalette::WindowText));
        QCOMPARE(fixture.form->Memo1->palette().color(QPalette::Text), dark.color(QPalette::Text));
        // No widget has had a palette set on it explicitly; every colour comes from the
        // application's.
        for (const QWidget* control : fixture.form->findChildren<QWidget*>()) {
            QVERIFY2(!control->testAttribute(Qt::WA_SetPalette), qPrintable(control->objectName()));
        }
    }
    QApplication::setPalette(previous);
}

// The log's instructions each take one line of the log, and every fixed caption ends before its
// neighbour on the right or the window's edge.
void FormLayoutTest::chosenFontFitsEveryFixedText() {
    FormFixture fixture;
    fixture.form->show();
    const QFont font = fixture.form->font();
    const QStringList preferred{"Liberation Sans", "Arimo", "Nimbus Sans"};
    // The first installed family of the preferred list is the one the form must use; with none
    // installed the test is skipped.
    const auto installed = std::find_if(preferred.begin(), preferred.end(), [](const QString& f) {
        return QFontDatabase::hasFamily(f);
    });
    if (installed == preferred.end()) {
        QSKIP("none of the families the layout fits is installed (Debian: fonts-liberation2)");
    }
    QCOMPARE(font.family(), *installed);
    // 11 pixels, narrowed by at most 10 percent.
    QCOMPARE(font.pixelSize(), 11);
    QVERIFY(font.stretch() >= 90);

    const QTextDocument* log = fixture.form->Memo1->document();
    // One block per instruction line, and none wraps onto a second line at Memo1's width.
    QCOMPARE(log->blockCount(), 19);
    for (QTextBlock line = log->begin(); line.isValid(); line = line.next()) {
        QVERIFY2(line.layout()->lineCount() <= 1, qPrintable(line.text()));
    }

    // Each caption's right limit: 715 is the window's width, 328 is Label4's x and 536 Label5's x,
    // as in labelsShowTheirWholeText_data.
    const std::pair<const QLabel*, int> captions[] = {{fixture.form->Label2, 715},
                                                      {fixture.form->Label3, 328},
                                                      {fixture.form->Label4, 536},
                                                      {fixture.form->Label5, 715},
                                                      {fixture.form->Label6, 715}};
    for (const auto& [label, neighbour] : captions) {
        // Measured from the label's left edge, so a label wider than its text does not count
        // against it.
        const int end = label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text());
        QVERIFY2(end < neighbour, qPrintable(label->objectName()));
    }
    fixture.pick('E');
    // Zero free makes every byte used, so picking E: again recomputes status1 and shows the hint.
    fixture.device.freeOverride = 0;
    fixture.pick('E');
    QCOMPARE(fixture.form->lStatus1->text(), "Delete all files to test the entire drive");
    // The hint's label also ends before the window's edge.
    QVERIFY(fixture.form->lStatus1->x() + fixture.form->lStatus1->width() < 715);
    for (const QPushButton* button :
         {fixture.form->TestButton, fixture.form->QuitButton, fixture.form->AbortButton}) {
        QVERIFY(QFontMetrics(font).horizontalAdvance(button->text()) < button->width());
    }
}

void FormLayoutTest::valueLabelsHoldTheLargestDrivesWithoutRunningIntoTheirNeighbours_data() {
    QTest::addColumn<char>("letter");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("free");
    // 16,000,900,661,248 prints as 17 digits with 5 commas; the same pair under Z and W changes
    // the letter that ends the text.
    QTest::newRow("16 TB on Z:") << 'Z' << qint64(16'000'900'661'248) << qint64(15'998'373'892'096);
    QTest::newRow("16 TB on W:") << 'W' << qint64(16'000'900'661'248) << qint64(15'998'373'892'096);
    QTest::newRow("16 GB on Z:") << 'Z' << qint64(16'008'609'792) << qint64(16'008'572'928);
}

void FormLayoutTest::valueLabelsHoldTheLargestDrivesWithoutRunningIntoTheirNeighbours() {
    QFETCH(char, letter);
    QFETCH(qint64, size);
    QFETCH(qint64, free);
    HookedDevice device(size);
    device.freeOverride = free;
    Drive drive;
    drive.letter = letter;
    // The drive sits on the current folder, which exists, so picking it succeeds; the folder is
    // saved and restored around the form.
    drive.mountPath = QDir::currentPath().toStdString();
    drive.displayName = "BIG";
    const QString previousFolder = QDir::currentPath();
    TForm1 form(
        DriveTable({drive}), device, [] { return std::string("3:04:05 PM"); }, 1.0);
    form.show();
    // Index 0 is the only drive.
    form.DriveCB->pick(0);
    // During a run the status labels show the block and the position beside them.
    form.setStatus1("Testing block 4,194,303");
    form.setStatus2("2,047 MB");
    // Lets the labels' new texts lay out before they are measured.
    form.processEvents();

    QVERIFY(form.lSize->text().startsWith(QString::fromStdString(IntToStrWithCommas(size))));
    QVERIFY(form.lFree->text().startsWith(QString::fromStdString(IntToStrWithCommas(free))));
    for (const auto& [value, neighbour] :
         {std::pair{form.lSize, form.lStatus1}, std::pair{form.lFree, form.lStatus2}}) {
        const int textWidth = QFontMetrics(value->font()).horizontalAdvance(value->text());
        QVERIFY2(value->width() >= textWidth, qPrintable(value->text()));
        // A value's text must end left of the status label on its row: lSize beside lStatus1,
        // lFree beside lStatus2.
        QVERIFY2(value->x() + textWidth < neighbour->x(), qPrintable(value->text()));
        // The value font may be narrowed to fit, but to no less than 80 percent width.
        QVERIFY(value->font().stretch() >= 80);
    }
    // Below a terabyte the free label keeps the form's own font; only the larger sizes may get a
    // narrowed one.
    if (size < 1'000'000'000'000) {
        QCOMPARE(form.lFree->font(), form.font());
    }
    QDir::setCurrent(previousFolder);
}

void FormLayoutTest::windowKeepsItsSizeFontAndTitle() {
    FormFixture fixture;
    QCOMPARE(fixture.form->windowTitle(), "Orvalin");
    // The client area of a 723 x 508 window with 4 pixel borders and a 19 pixel caption.
    QCOMPARE(fixture.form->size(), QSize(715, 481));
    QCOMPARE(fixture.form->font().pixelSize(), 11);
    QCOMPARE(fixture.form->font().styleHint(), QFont::SansSerif);

    // Nothing is anchored: resizing the window leaves every control where it was.
    const QRect memo = fixture.form->Memo1->geometry();
    fixture.form->show();
    fixture.form->resize(900, 700);
    QCOMPARE(fixture.form->Memo1->geometry(), memo);
}

void FormLayoutTest::layoutAndFontScaleWithTheScreen() {
    HookedDevice device(0);
    const QString previousFolder = QDir::currentPath();
    TForm1 form(
        DriveTable(), device, [] { return std::string(); }, 1.5);
    // Each figure is the 1.0 layout times 1.5 with halves rounded up: DriveCB's 8, 24, 145, 22
    // become 12, 36, 218 (from 217.5) and 33.
    QCOMPARE(form.DriveCB->geometry(), QRect(12, 36, 218, 33));
    // Memo1's 464, 80, 241, 361 become 696, 120, 362 (from 361.5) and 542 (from 541.5).
    QCOMPARE(form.Memo1->geometry(), QRect(696, 120, 362, 542));
    QCOMPARE(form.Label6->pos(), QPoint(36, 684));
    // The font's 11 × 1.5 = 16.5 gives 17, and the window's 715 × 481 gives 1073 × 722.
    QCOMPARE(form.font().pixelSize(), 17);
    QCOMPARE(form.size(), QSize(1073, 722));
    QDir::setCurrent(previousFolder);
}

QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
