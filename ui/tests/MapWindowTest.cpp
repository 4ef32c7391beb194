/*
 * Drives the main form through a FormFixture and a hooked fake device to check the map window. It
 * checks how the window opens, that it stays non-modal, how it follows a run and shows its
 * verdict, that it takes its theme from the palette, how it saves pictures and reports and reports
 * failures, that it fits a screen, and how Abort, Quit and closing behave while it is open. Each
 * check that follows a test button click expects the run to have ended by the time the click
 * returns. So a test acts during a run only through the device's onWrite hook, called before each
 * write, or through clicks queued with clickLater. cleanup fails any test that left an exception
 * from a handler behind.
 */
#include "FormFixture.h"
#include "engine/tests/ShrunkDevice.h"
#include "map/DriveMap.h"
#include "map/SceneSvg.h"
#include "ui/ExplainedError.h"
#include "ui/HandlerExceptions.h"
#include "ui/MapPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

namespace {

// Clicks button at the run's next event processing, as a click made during a run arrives.
void clickLater(QPushButton* button) {
    // A zero-time single shot with the button as context runs at the next event processing, which
    // a run does between its writes. It is dropped if the button is destroyed first.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// A slow drive for the first milliseconds of a run: each write call then takes perWrite longer.
// onWrite is called before every write.
void slowFor(HookedDevice& device, const QElapsedTimer& clock, qint64 milliseconds,
             std::chrono::milliseconds perWrite, const std::function<void()>& onWrite) {
    // Captures clock by reference, so the clock must outlive the hook. onWrite runs first and the
    // sleep comes after it, only while the clock is under the limit.
    device.onWrite = [&clock, milliseconds, perWrite, onWrite](std::int64_t) {
        onWrite();
        if (clock.elapsed() < milliseconds) {
            std::this_thread::sleep_for(perWrite);
        }
    };
}

QPalette darkPalette() {
    // A dark button and window colour, with light text on both.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    return dark;
}

MapScene drawnFor(const TForm1& form, MapTheme theme) {
    // The scene the form's subject gives now: what an up-to-date map must show.
    return driveMapScene(form.mapSubject(), theme);
}

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function.
    void cleanup() { QVERIFY(!takeHandlerException()); }
    void mapButtonOpensOneWindowOfItsOwnThatLeavesTheMainWindowUsable();
    void mapFollowsARunAtLeastOnceASecond_data();
    void mapFollowsARunAtLeastOnceASecond();
    void headerTellsTheVerdictLineOnceARunHasEnded_data();
    void headerTellsTheVerdictLineOnceARunHasEnded();
    void mapTakesItsThemeFromThePalette();
    void picturesSavedAsSvgAndPngReadBack();
    void mapWindowFitsTheScreen_data();
    void mapWindowFitsTheScreen();
    void aPictureThatCannotBeSavedGoesToTheErrorBox();
    void reportSavedOnceTheRunHasEndedIsTheCommandLinesForOneDrive_data();
    void reportSavedOnceTheRunHasEndedIsTheCommandLinesForOneDrive();
    void abortAndQuitStopWithinASecondWithTheMapOpen_data();
    void abortAndQuitStopWithinASecondWithTheMapOpen();
    void closingTheMainWindowEndsTheProgramWithTheMapOpen();
};

void MapWindowTest::mapButtonOpensOneWindowOfItsOwnThatLeavesTheMainWindowUsable() {
    FormFixture fixture(64 * 512);
    TForm1& form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.mapWindow(), nullptr);
    // Alt+M opens the map. QTRY_VERIFY waits, since the window may appear only after events are
    // processed.
    QTest::keyClick(&form, 'm', Qt::AltModifier);
    QTRY_VERIFY(form.mapWindow() != nullptr);
    MapWindow* map = form.mapWindow();
    QVERIFY(map->isVisible());
    QVERIFY(map->isWindow());
    QCOMPARE(map->windowModality(), Qt::NonModal);
    // No modal widget is active, so the main window still takes input.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The main window goes on working beside it.
    fixture.pick('E');
    QTest::mouseClick(form.TestButton, Qt::LeftButton);
    QCOMPARE(form.windowTitle(), "PASS - Orvalin");

    // A second click shows the same window again, also once it was closed.
    map->close();
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    QCOMPARE(form.mapWindow(), map);
    QVERIFY(map->isVisible());
    // Exactly one MapWindow among the form's children: reopening reuses the same window.
    QCOMPARE(form.findChildren<MapWindow*>().size(), 1);
}

void MapWindowTest::mapFollowsARunAtLeastOnceASecond_data() {
    QTest::addColumn<bool>("openedBefore");
    QTest::newRow("opened before the run") << true;
    QTest::newRow("opened during the run") << false;
}

// The map shows the run as it stands, a second late at most.
void MapWindowTest::mapFollowsARunAtLeastOnceASecond() {
    QFETCH(bool, openedBefore);
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    if (openedBefore) {
        QTest::mouseClick(form.MapButton, Qt::LeftButton);
    }
    constexpr qint64 SlowMilliseconds = 3000;
    QElapsedTimer clock;
    MapScene lastShown;
    int updates = 0;
    qint64 behindSince = -1;
    qint64 longestBehind = 0;
    QStringList headings;
    // A few MB/s: the map has new figures to show many times a second.
    slowFor(fixture.device, clock, SlowMilliseconds, std::chrono::milliseconds(2), [&] {
        const MapWindow* map = form.mapWindow();
        // Opened during the run: every write before the window exists queues another click, and
        // the test above shows that repeated clicks reuse the one window.
        if (map == nullptr) {
            clickLater(form.MapButton);
            return;
        }
        // Sampling stops with the slow period, so the fast rest of the run is not counted.
        if (clock.elapsed() >= SlowMilliseconds) {
            return;
        }
        if (map->shownScene() != lastShown) {
            lastShown = map->shownScene();
            ++updates;
        }
        // behindSince marks the first write at which the map lagged, and resets once it catches
        // up. Behind at 200 ms and still behind at 900 ms records a 700 ms lag.
        if (map->shownScene() == drawnFor(form, map->theme())) {
            behindSince = -1;
        } else if (behindSince < 0) {
            behindSince = clock.elapsed();
        } else {
            longestBehind = std::max(longestBehind, clock.elapsed() - behindSince);
        }
        headings << map->heading();
    });
    clock.start();
    QTest::mouseClick(form.TestButton, Qt::LeftButton);

    // At least four redraws during the 3 s slow period.
    QVERIFY2(updates >= 4, qPrintable(QString::number(updates)));
    QVERIFY2(longestBehind < 1000, qPrintable(QString::number(longestBehind)));
    headings.removeDuplicates();
    // With duplicates removed, one entry means that during the run the heading only ever named the
    // drive and its folder, with no verdict.
    QCOMPARE(headings, {"E: (" + QString::fromStdString(fixture.folder('E')) + ")"});
    // Once the run has ended, the map shows its final state and the heading equals the form's
    // tooltip.
    QCOMPARE(form.mapWindow()->shownScene(), drawnFor(form, form.mapWindow()->theme()));
    QCOMPARE(form.mapWindow()->heading(), form.toolTip());
}

void MapWindowTest::headerTellsTheVerdictLineOnceARunHasEnded_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("plain test") << "TestButton" << false << "PASS";
    QTest::newRow("plain test stopped") << "TestButton" << true << "STOPPED";
    QTest::newRow("fake test stopped") << "FakeTestButton" << true << "STOPPED";
}

void MapWindowTest::headerTellsTheVerdictLineOnceARunHasEnded() {
    QFETCH(QString, button);
    QFETCH(bool, abort);
    QFETCH(QString, verdict);
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    if (abort) {
        // The mutable clicked flag queues one Abort click, at the first write at block 1000 or
        // later.
        fixture.device.onWrite = [&, clicked = false](std::int64_t block) mutable {
            if (!clicked && block >= 1000) {
                clicked = true;
                clickLater(form.AbortButton);
            }
        };
    }
    // The button is found by its object name, taken from the data row.
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);

    const QString heading = form.mapWindow()->heading();
    QVERIFY2(heading.startsWith(verdict + " E: ("), qPrintable(heading));
    QCOMPARE(heading, form.toolTip());
    // The map is of the run that ended, until the next one, also once another drive is picked.
    fixture.pick('F');
    QCOMPARE(form.mapWindow()->heading(), heading);
}

void MapWindowTest::mapTakesItsThemeFromThePalette() {
    // Saved here and restored after the fixture is gone, so later tests see the original palette.
    const QPalette previous = QApplication::palette();
    {
        FormFixture fixture(64 * 512);
        TForm1& form = *fixture.form;
        form.show();
        fixture.pick('E');
        QTest::mouseClick(form.TestButton, Qt::LeftButton);
        QTest::mouseClick(form.MapButton, Qt::LeftButton);
        const MapWindow& map = *form.mapWindow();
        QCOMPARE(map.theme(), MapTheme::Light);
        QCOMPARE(map.shownScene(), drawnFor(form, MapTheme::Light));

        // A desktop switched to a dark theme while the map is open.
        QApplication::setPalette(darkPalette());
        // QTRY_COMPARE, since the palette change reaches the map through an event.
        QTRY_COMPARE(map.theme(), MapTheme::Dark);
        QCOMPARE(map.shownScene(), drawnFor(form, MapTheme::Dark));
        // The two scenes must differ, or the theme checks above would prove nothing.
        QVERIFY(drawnFor(form, MapTheme::Dark) != drawnFor(form, MapTheme::Light));
    }
    QApplication::setPalette(previous);
}

void MapWindowTest::picturesSavedAsSvgAndPngReadBack() {
    FormFixture fixture(3000 * 512);
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    QTest::mouseClick(form.TestButton, Qt::LeftButton);
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    const MapWindow& map = *form.mapWindow();
    QTemporaryDir folder;

    // Mixed-case endings: the format must be chosen from the ending whatever its case.
    const QString svgPath = folder.filePath("map.Svg");
    map.savePictureAs(svgPath);
    QFile svg(svgPath);
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray saved = svg.readAll();
    // The file's bytes equal sceneSvg of the shown scene. It is then read to the end to check that
    // the XML is well formed and its root element is svg.
    QCOMPARE(saved, QByteArray::fromStdString(sceneSvg(map.shownScene())));
    QXmlStreamReader xml(saved);
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name(), QStringLiteral("svg"));
    while (!xml.atEnd()) {
        xml.readNext();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    const QString pngPath = folder.filePath("map.PNG");
    map.savePictureAs(pngPath);
    QImageReader png(pngPath);
    QCOMPARE(png.format(), QByteArray("png"));
    const QImage image = png.read();
    // The PNG is twice the scene's width and height.
    QCOMPARE(image.size(), QSize(static_cast<int>(map.shownScene().width),
                                 static_cast<int>(map.shownScene().height)) *
                               2);
    // Drawn, not left blank: the picture's background covers the image.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 255);

    // Another ending is no picture the window can write.
    const QString jpeg = folder.filePath("map.jpg");
    // A .jpg ending throws ExplainedError and leaves no file behind.
    QVERIFY_THROWS_EXCEPTION(ExplainedError, map.savePictureAs(jpeg));
    QVERIFY(!QFile::exists(jpeg));
}

void MapWindowTest::mapWindowFitsTheScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::newRow("1280 x 800") << QRect(0, 0, 1280, 800);
    QTest::newRow("1024 x 768") << QRect(0, 0, 1024, 768);
    // Available room that starts below a 48-pixel bar.
    QTest::newRow("1024 x 768, taskbar above") << QRect(0, 48, 1024, 720);
}

// The whole window and its buttons within the screen's room, the picture scaled to fit it and
// still large enough to read.
void MapWindowTest::mapWindowFitsTheScreen() {
    QFETCH(QRect, screen);
    FormFixture fixture(64 * 512);
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    QTest::mouseClick(form.TestButton, Qt::LeftButton);
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    MapWindow& map = *form.mapWindow();
    // Given the test's screen rect in place of a real screen.
    map.fitWithin(screen);
    QVERIFY2(screen.contains(map.frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4")
                            .arg(map.frameGeometry().x())
                            .arg(map.frameGeometry().y())
                            .arg(map.frameGeometry().width())
                            .arg(map.frameGeometry().height())));
    QVERIFY(screen.contains(map.geometry()));
    QVERIFY(map.rect().contains(map.SavePictureButton->geometry()));
    const auto* picture = map.findChild<MapPicture*>();
    // The smaller of the two ratios, since the picture keeps its proportions. A 1000-wide scene in
    // an 850-wide picture gives 0.85, the least allowed.
    const double scale = std::min(picture->width() / map.shownScene().width,
                                  picture->height() / map.shownScene().height);
    QVERIFY2(scale >= 0.85, qPrintable(QString::number(scale)));
    // The screen the window opens on: it fits there too.
    map.close();
    // A separate window given the form's subject as its source.
    MapWindow opened({[&form] { return form.mapSubject(); }, [] { return std::string(); }});
    opened.show();
    QVERIFY(opened.screen()->availableGeometry().contains(opened.frameGeometry()));
}

void MapWindowTest::aPictureThatCannotBeSavedGoesToTheErrorBox() {
    FormFixture fixture(64 * 512);
    TForm1& form = *fixture.form;
    form.show();
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    MapWindow& map = *form.mapWindow();
    QTemporaryDir folder;
    // A folder that is a file: no one, root included, can write below it.
    const QString notAFolder = folder.filePath("file");
    QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
    const QString path = notAFolder + "/map.svg";

    QTest::mouseClick(map.SavePictureButton, Qt::LeftButton);
    auto* dialog = map.findChild<QFileDialog*>();
    QVERIFY(dialog != nullptr);
    // The dialog must block at most the map window, never the whole program.
    QVERIFY(!dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
    dialog->selectFile(path);
    // accept is invoked through the meta-object. The failed save surfaces as the exception kept
    // from the handler, not as a throw here.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));

    const std::exception_ptr kept = takeHandlerException();
    QVERIFY(kept);
    try {
        std::rethrow_exception(kept);
    } catch (const ExplainedError& error) {
        // The message names the path, and a separate reason says why the save failed.
        QCOMPARE(QString(error.what()), "Could not save \"" + path + "\"");
        QVERIFY(!error.reason().empty());
    }
    QVERIFY(!QFile::exists(path));
}

void MapWindowTest::reportSavedOnceTheRunHasEndedIsTheCommandLinesForOneDrive_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("mode");
    QTest::newRow("plain test") << "TestButton"
                                << "full";
    QTest::newRow("fake test") << "FakeTestButton"
                               << "capacity";
}

// The fields the command line's report gives every drive, and those of a run that fills it.
void MapWindowTest::reportSavedOnceTheRunHasEndedIsTheCommandLinesForOneDrive() {
    QFETCH(QString, button);
    QFETCH(QString, mode);
    FormFixture fixture(3000 * 512);
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    const MapWindow& map = *form.mapWindow();
    QVERIFY(!map.SaveReportButton->isEnabled());
    bool enabledDuringTheRun = true;
    fixture.device.onWrite = [&](std::int64_t) {
        // Stays true only if the button was enabled at every write, so the false checked below
        // means it was disabled at some write.
        enabledDuringTheRun = enabledDuringTheRun && map.SaveReportButton->isEnabled();
    };
    // Every 100th block loses what was written to it.
    for (std::int64_t block = 0; block < 3000; block += 100) {
        fixture.device.mediumLosesWrites.insert(block);
    }
    QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);
    QVERIFY(!enabledDuringTheRun);
    QVERIFY(map.SaveReportButton->isEnabled());

    QTemporaryDir folder;
    const QString path = folder.filePath("report.json");
    map.saveReportAs(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument report = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(report["orvalin"].toString(), ORVALIN_VERSION);
    const QJsonArray drives = report["drives"].toArray();
    QCOMPARE(drives.size(), 1);
    const QJsonObject drive = drives[0].toObject();
    QCOMPARE(drive["drive"]["letter"].toString(), "E");
    QCOMPARE(drive["drive"]["mountPath"].toString(), QString::fromStdString(fixture.folder('E')));
    // 3000 blocks of 512 bytes: 1,536,000.
    QCOMPARE(drive["drive"]["sizeBytes"].toInteger(), 3000 * 512);
    QCOMPARE(drive["mode"].toString(), mode);
    QCOMPARE(drive["verdict"].toString(), "FAIL");
    QCOMPARE(drive["verdictLine"].toString(), form.toolTip());
    // A FAIL verdict gives exit status 1.
    QCOMPARE(drive["exitStatus"].toInt(), 1);
    QCOMPARE(drive["totals"]["errors"].toInteger(), 30);
    const QJsonArray files = drive["files"].toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files[0]["failures"].toArray().size(), 30);
    QCOMPARE(files[0]["failures"][1]["block"].toInteger(), 100);
    QVERIFY(!drive["zones"].toArray().isEmpty());
}

void MapWindowTest::abortAndQuitStopWithinASecondWithTheMapOpen_data() {
    QTest::addColumn<bool>("byQuit");
    QTest::newRow("Abort") << false;
    QTest::newRow("Quit") << true;
}

// The drive is slow for the whole run; the click comes once the map has redrawn a few times.
void MapWindowTest::abortAndQuitStopWithinASecondWithTheMapOpen() {
    QFETCH(bool, byQuit);
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.show();
    fixture.pick('E');
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    QPushButton* stop = byQuit ? form.QuitButton : form.AbortButton;
    QElapsedTimer clock;
    qint64 clickedAt = -1;
    // Records when the click actually arrives, not when it was queued.
    connect(stop, &QPushButton::clicked, &form, [&] { clickedAt = clock.elapsed(); });
    bool clicked = false;
    // A stick's pace, a few blocks a write: the click finds the run in its first file.
    slowFor(fixture.device, clock, 60000, std::chrono::milliseconds(10), [&] {
        if (!clicked && clock.elapsed() >= 1200) {
            clicked = true;
            clickLater(stop);
        }
    });
    clock.start();
    if (byQuit) {
        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        // For Quit, the run starts inside the event loop execWithWatchdog runs. Quit must end that
        // loop with 0 and emit aboutToQuit exactly once.
        QTimer::singleShot(0, form.TestButton,
                           [&] { QTest::mouseClick(form.TestButton, Qt::LeftButton); });
        QCOMPARE(execWithWatchdog(), 0);
        QCOMPARE(quitting.count(), 1);
    } else {
        QTest::mouseClick(form.TestButton, Qt::LeftButton);
    }
    const qint64 ended = clock.elapsed();
    QVERIFY(clickedAt >= 0);
    // Under a second from the click to the run's end.
    QVERIFY2(ended - clickedAt < 1000, qPrintable(QString::number(ended - clickedAt)));
    // Entries 2 and 3 of the log are a blank line and then the closing line.
    QCOMPARE(fixture.log().mid(2, 2), QStringList({" ", "Finished Testing"}));
}

// The map window is the main window's: it does not keep the program going on its own.
void MapWindowTest::closingTheMainWindowEndsTheProgramWithTheMapOpen() {
    FormFixture fixture;
    TForm1& form = *fixture.form;
    form.show();
    QTest::mouseClick(form.MapButton, Qt::LeftButton);
    QVERIFY(form.mapWindow()->isVisible());
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // Queued so that the close happens inside the event loop. Closing the main window must end the
    // program even with the map open.
    QTimer::singleShot(0, &form, [&form] { form.close(); });

    QCOMPARE(execWithWatchdog(), 0);
    QCOMPARE(quitting.count(), 1);
}

QTEST_MAIN(MapWindowTest)
#include "MapWindowTest.moc"
