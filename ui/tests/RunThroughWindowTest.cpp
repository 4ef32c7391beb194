/*
 * Drives the main form through whole test runs on a simulated device from FormFixture; each run is
 * started by clicking Test and checked once the click returns, by its log, labels, title and the
 * files the device holds. Events during a run are injected from the device's onWrite hook. reached
 * picks the first write at or past ClickAtBlock, and clickLater or a zero timer queues the event,
 * so it is handled while the run processes events. Tests that end the program start the run from a
 * zero timer inside execWithWatchdog, so the quit can end that event loop.
 */
#include "FormFixture.h"
#include "ui/DriveCombo.h"
#include "ui/HandlerExceptions.h"
#include "util/IntToStrWithCommas.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

// The block that each hook waits for before firing its event; reached compares it with the block a
// write reports.
constexpr std::int64_t ClickAtBlock = 100;

// True at the first write that reaches block; a batch of blocks is written with one call.
bool reached(std::int64_t block, std::int64_t written, bool& done) {
    // Example with ClickAtBlock 100: writes reporting 96 and then 104 give false and then true,
    // and a write reporting exactly 100 also counts. After that, done stays set, so every later
    // write gives false.
    if (done || written < block) {
        return false;
    }
    done = true;
    return true;
}

// Clicks button at the run's next event processing, as a click made during block n arrives.
void clickLater(QPushButton* button) {
    // The button is the timer's context object, so the queued click is dropped if the button is
    // destroyed before the event loop runs it.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

} // namespace

class RunThroughWindowTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls cleanup after every test function, so each test also fails whenever
    // takeHandlerException returns true.
    void cleanup() { QVERIFY(!takeHandlerException()); }
    void runFillsTheDriveAndLabelsShowItsLastStatus();
    void titleShowsThePercentTestedDuringARun();
    void abortDuringARunStopsIt_data();
    void abortDuringARunStopsIt();
    void quitDuringARunEndsTheProgramAfterTheClosingLines();
    void closingTheWindowDuringARunActsAsQuit();
    void withNoRunTheProgramEndsAtOnce_data();
    void withNoRunTheProgramEndsAtOnce();
    void secondTestClickDuringARunDoesNothing();
    void testBeforeAnyDriveIsChosenCreatesNothing();
    void pickingAnotherDriveDuringARunLeavesTheRunOnItsDrive();
};

void RunThroughWindowTest::runFillsTheDriveAndLabelsShowItsLastStatus() {
    // 64 blocks of 512 bytes: the last block is 63, and 64 × 512 gives the 32,768 bytes expected
    // in the log and in the closing lines.
    FormFixture fixture(64 * 512);
    fixture.form->show();
    fixture.pick('E');
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(fixture.log(),
             QStringList({"Testing \"/media/E/3-04-05_PM.XXX\"", "32,768 bytes tested"}) +
                 closingLines("32,768"));
    // Abort is disabled again once the run has finished.
    QVERIFY(!fixture.form->AbortButton->isEnabled());
    // The labels are repainted at screen rate during the run; the last status must still show.
    QCOMPARE(fixture.form->lStatus1->text(), "Verifying block 63");
    QCOMPARE(fixture.form->lStatus2->text(), "31 KB");
}

void RunThroughWindowTest::titleShowsThePercentTestedDuringARun() {
    FormFixture fixture(1000 * 512);
    fixture.form->show();
    fixture.pick('E');
    QStringList titles;
    // Records each distinct title seen at a write, so the list is the title's sequence during the
    // run. The checks below require each entry to end in the percent suffix, and the percents
    // never to fall or pass 100.
    fixture.device.onWrite = [&](std::int64_t block) {
        const QString title = fixture.form->windowTitle();
        if (titles.isEmpty() || titles.last() != title) {
            titles << title;
        }
        // A slow block: the title is due again at the next one, when 370 of 1,000 are tested.
        if (block == 369) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QVERIFY(titles.contains("37% - Orvalin"));
    int last = -1;
    for (const QString& title : titles) {
        QVERIFY2(title.endsWith("% - Orvalin"), qPrintable(title));
        const int percent = title.section('%', 0, 0).toInt();
        QVERIFY2(percent >= last && percent <= 100, qPrintable(title));
        last = percent;
    }
    // Once the run has ended, the title tells its verdict instead.
    QCOMPARE(fixture.form->windowTitle(), "PASS - Orvalin");
}

void RunThroughWindowTest::abortDuringARunStopsIt_data() {
    QTest::addColumn<bool>("slowMedium");
    QTest::newRow("fast medium") << false;
    // Writes slower than the event pacing: the click acts at the very next pause.
    QTest::newRow("slow medium") << true;
}

void RunThroughWindowTest::abortDuringARunStopsIt() {
    QFETCH(bool, slowMedium);
    FormFixture fixture;
    fixture.form->show();
    fixture.pick('E');
    // Mutable so that the captured clicked flag persists across writes; the abort is queued only
    // at the first write that reaches ClickAtBlock.
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (slowMedium) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (reached(ClickAtBlock, block, clicked)) {
            clickLater(fixture.form->AbortButton);
        }
    };
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    const QStringList log = fixture.log();
    // Two run lines plus four closing lines. closingLines is handed the count from the second line
    // without its suffix, e.g. "51,712 bytes tested" gives "51,712".
    QCOMPARE(log.size(), 6);
    QCOMPARE(log.mid(2), closingLines(log[1].chopped(QString(" bytes tested").size())));
    // Ending below half the default capacity shows that the abort cut the run short.
    QVERIFY2(fixture.device.used() < FormFixture::DefaultCapacity / 2, "the run went on");
    if (slowMedium) {
        // The labels keep the block where the click was heard, the cycle's last pause.
        const QString heardAt = fixture.form->lStatus1->text().remove("Testing block ").remove(',');
        QCOMPARE(log[1], QString::fromStdString(IntToStrWithCommas(heardAt.toLongLong() * 512)) +
                             " bytes tested");
    }
    QVERIFY(!fixture.form->AbortButton->isEnabled());
    // The stop flag stays set after the aborted run has returned.
    QVERIFY(fixture.form->stopFlag());
}

void RunThroughWindowTest::quitDuringARunEndsTheProgramAfterTheClosingLines() {
    FormFixture fixture;
    fixture.form->show();
    fixture.pick('E');
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (reached(ClickAtBlock, block, clicked)) {
            clickLater(fixture.form->QuitButton);
        }
    };
    QStringList logAtQuit;
    bool visibleAtQuit = false;
    // Captures the log and visibility at the moment the application is about to quit, since the
    // checks after exec need them as they were then: closing lines already written, window still
    // shown.
    connect(qApp, &QCoreApplication::aboutToQuit, fixture.form.get(), [&] {
        logAtQuit = fixture.log();
        visibleAtQuit = fixture.form->isVisible();
    });
    // Started from a zero timer so that the run executes inside execWithWatchdog's event loop; the
    // quit clicked during the run then ends that loop with exit code 0.
    QTimer::singleShot(0, fixture.form->TestButton,
                       [&] { QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton); });

    QCOMPARE(execWithWatchdog(), 0);
    QCOMPARE(logAtQuit.size(), 6);
    QCOMPARE(logAtQuit.mid(2, 2), QStringList({" ", "Finished Testing"}));
    QVERIFY(visibleAtQuit);
    QVERIFY(fixture.device.used() < FormFixture::DefaultCapacity / 2);
}

void RunThroughWindowTest::closingTheWindowDuringARunActsAsQuit() {
    FormFixture fixture;
    fixture.form->show();
    fixture.pick('E');
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (reached(ClickAtBlock, block, clicked)) {
            // The form is the timer's context, as the button is in clickLater, and closing it
            // during the run must behave like Quit.
            QTimer::singleShot(0, fixture.form.get(), [&] { fixture.form->close(); });
        }
    };
    // Counts quit signals; the close during the run must produce exactly one.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, fixture.form->TestButton,
                       [&] { QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton); });

    QCOMPARE(execWithWatchdog(), 0);
    QCOMPARE(quitting.count(), 1);
    QCOMPARE(fixture.log().mid(2, 2), QStringList({" ", "Finished Testing"}));
    QVERIFY(fixture.device.used() < FormFixture::DefaultCapacity / 2);
    QVERIFY(fixture.form->stopFlag());
}

void RunThroughWindowTest::withNoRunTheProgramEndsAtOnce_data() {
    QTest::addColumn<bool>("byQuit");
    QTest::newRow("Quit") << true;
    QTest::newRow("closing the window") << false;
}

void RunThroughWindowTest::withNoRunTheProgramEndsAtOnce() {
    QFETCH(bool, byQuit);
    FormFixture fixture;
    fixture.form->show();
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // With no drive picked and no run, the Quit click or window close is the only event, and no
    // file may be created.
    QTimer::singleShot(0, fixture.form.get(), [&] {
        if (byQuit) {
            QTest::mouseClick(fixture.form->QuitButton, Qt::LeftButton);
        } else {
            fixture.form->close();
        }
    });

    QCOMPARE(execWithWatchdog(), 0);
    QCOMPARE(quitting.count(), 1);
    QVERIFY(fixture.device.files.empty());
}

void RunThroughWindowTest::secondTestClickDuringARunDoesNothing() {
    // 1,024 blocks: 1,024 × 512 = 524,288 bytes, so a full log shows the second Test click neither
    // restarted nor cut short the run, and a single file shows it created nothing.
    FormFixture fixture(1024 * 512);
    fixture.form->show();
    fixture.pick('E');
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (reached(ClickAtBlock, block, clicked)) {
            clickLater(fixture.form->TestButton);
        }
    };
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(fixture.log(),
             QStringList({"Testing \"/media/E/3-04-05_PM.XXX\"", "524,288 bytes tested"}) +
                 closingLines("524,288"));
    QCOMPARE(fixture.device.files.size(), 1U);
}

void RunThroughWindowTest::pickingAnotherDriveDuringARunLeavesTheRunOnItsDrive() {
    FormFixture fixture(1024 * 512);
    fixture.form->show();
    fixture.pick('E');
    fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
        if (reached(ClickAtBlock, block, clicked)) {
            // A timer without a context object: it runs when the event loop next turns, picking F
            // while the run on E is still writing.
            QTimer::singleShot(0, [&fixture] { fixture.pick('F'); });
            // Slower than the event pacing, so the pick is handled at the next block.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(fixture.log(),
             QStringList({"Testing \"/media/E/3-04-05_PM.XXX\"", "524,288 bytes tested"}) +
                 closingLines("524,288"));
    // Only E ever received a test file, although the combo box now reads F.
    QCOMPARE(fixture.device.createdOnDrives, std::vector<char>({'E'}));
    // The labels follow the pick; the status labels went on with the run's own blocks.
    QVERIFY(fixture.form->lSize->text().endsWith(" bytes on F:"));
    QVERIFY(fixture.form->lStatus1->text().startsWith("Verifying block "));
    QCOMPARE(fixture.form->DriveCB->Drive(), 'F');
}

void RunThroughWindowTest::testBeforeAnyDriveIsChosenCreatesNothing() {
    FormFixture fixture;
    fixture.form->show();
    // Index 0 is the combo box's state before any pick; Test then only logs the request and
    // creates no file.
    QCOMPARE(fixture.form->DriveCB->currentIndex(), 0);
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);

    QCOMPARE(fixture.log(), QStringList({"Select a drive first"}));
    QVERIFY(fixture.device.files.empty());
}

QTEST_MAIN(RunThroughWindowTest)
#include "RunThroughWindowTest.moc"
