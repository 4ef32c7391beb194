/*
 * Builds drive maps from runs made on fake devices and checks that the MapPicture widget paints
 * each one as QSvgRenderer paints the scene's SVG. mappedRun chooses a run by MapCase: a plain run
 * (healthy, with read failures, or stopped), a capacity run on a shrunk device, or a quick check.
 * driveMapScene then turns the run's subject into a scene. differingShare compares the two
 * renderings pixel by pixel, and drawnBox places each text by the font's own metrics to check that
 * texts stay inside the picture and apart. Further tests check the fit-and-centre scaling and the
 * layout's text widths.
 */
#include "ui/MapPicture.h"
#include "engine/CapacityRun.h"
#include "engine/PlainRun.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/ShrunkDevice.h"
#include "map/DriveMap.h"
#include "map/MapFont.h"
#include "map/SceneSvg.h"
#include "map/tests/MemorySampleSpace.h"
#include "mappaint/MapFonts.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include <memory>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

// A run whose map is drawn: its recorder and result, kept for as long as the map is.
struct MappedRun {
    // On the heap, so the address handed to the run and returned by subject stays the same when a
    // MappedRun is moved out of the helpers below.
    std::unique_ptr<RunRecorder> recorder = std::make_unique<RunRecorder>();
    RunResult result;
    std::int64_t spaceBytes = 0;

    // The subject points into this MappedRun, so the run must live as long as any scene built from
    // it. The long heading text tests that even a wide header fits the picture.
    MapSubject subject() const {
        return {recorder.get(), &result, spaceBytes,
                "FAIL E: (/media/someone/A STICK WITH A LONG NAME): 6,291,456 bytes tested, 3 "
                "errors, 0 h 0 min 1 s, write 4.8 MB/s, read 22.3 MB/s, mismatches in 2 files"};
    }
};

enum class MapCase { Plain, IoErrors, Stopped, FakeUnderFakeTest, QuickFake, QuickHealthy };

MappedRun plainRun(MapCase kind) {
    MappedRun run;
    FakeDevice device(6 * MiB);
    if (kind == MapCase::IoErrors) {
        // Reads from the medium fail at these blocks: two adjacent blocks, then two far apart.
        device.mediumReadFails = {100, 101, 5000, 9000};
    }
    RecordingWindow window;
    if (kind == MapCase::Stopped) {
        // Each event pass sets stop once more than 40 passes have gone by, so the run ends partway
        // through.
        window.onProcessEvents = [&window] { window.stop = window.eventPasses > 40; };
    }
    RunSettings settings;
    // A cap on blocks per file, so the run spreads over more than one file.
    settings.maxBlocksPerFile = 4096;
    // A fixed clock text, so the scene is the same on every run.
    PlainRun plain({window, device, [] { return std::string("3:04:05 PM"); }, run.recorder.get()},
                   settings);
    plain.execute();
    run.result = plain.result();
    run.spaceBytes = 6 * MiB;
    return run;
}

MappedRun mappedRun(MapCase kind) {
    if (kind == MapCase::FakeUnderFakeTest) {
        MappedRun run;
        ShrunkDevice device(8 * MiB, 2 * MiB);
        RecordingWindow window;
        CapacitySettings settings;
        settings.maxBlocksPerFile = 4096;
        CapacityRun capacity(
            {window, device, [] { return std::string("09:04:05"); }, run.recorder.get()}, settings);
        capacity.execute();
        run.result = capacity.result();
        // Marks the result as a capacity run so the map is drawn as one.
        run.result.kind = RunKind::Capacity;
        run.spaceBytes = 8 * MiB;
        return run;
    }
    if (kind == MapCase::QuickFake || kind == MapCase::QuickHealthy) {
        MappedRun run;
        const std::int64_t claimed = 256 * MiB;
        // A 256 MiB claim. The fake case really holds 64 MiB and wraps around; the healthy case
        // holds the whole claim with no fault.
        run.result = quickCheckOf(claimed, kind == MapCase::QuickFake ? 64 * MiB : claimed,
                                  kind == MapCase::QuickFake ? MemorySampleSpace::Fake::WrapAround
                                                             : MemorySampleSpace::Fake::None);
        run.spaceBytes = claimed;
        return run;
    }
    // The remaining cases, Plain, IoErrors and Stopped, are all plain runs.
    return plainRun(kind);
}

// The text's box as the font draws it.
QRectF drawnBox(const SceneText& text) {
    const DrawnText drawn = drawnText(QString::fromStdString(text.text), text.size, text.bold);
    // Finds the left edge from the anchor. With x = 100 and a drawn width of 40, Start gives 100,
    // Middle gives 80 and End gives 60.
    const double left = text.anchor == TextAnchor::Start    ? text.x
                        : text.anchor == TextAnchor::Middle ? text.x - drawn.width / 2
                                                            : text.x - drawn.width;
    // y is the baseline. With y = 20, ascent 9 and descent 3, the box's top is 11 and its height
    // is 12.
    return {left, text.y - drawn.ascent, drawn.width, drawn.ascent + drawn.descent};
}

// Pixels that differ by more than antialiasing does.
double differingShare(const QImage& a, const QImage& b) {
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // Takes the largest channel difference and counts the pixel only above 64, so
            // antialiased edges are ignored. Alpha is not compared. b must be at least as large as
            // a.
            const int most = std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                       std::abs(p.blue() - q.blue())});
            differing += most > 64;
        }
    }
    // A share from 0 to 1 of a's pixel count.
    return static_cast<double>(differing) / (a.width() * a.height());
}

// A picture twice as wide as high, filled black.
MapScene wideBlack() {
    MapScene scene{100, 50, {}};
    // One black rectangle covering the whole 100 by 50 picture.
    scene.add({}, SceneRect{0, 0, 100, 50, "#000000"});
    return scene;
}

// Where the picture painted black within a widget of the given size.
QRect paintedIn(const QSize& size) {
    MapPicture picture;
    picture.setScene(wideBlack());
    picture.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    // A white background, so only the black the picture paints is counted.
    image.fill(Qt::white);
    picture.render(&image);
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == Qt::black) {
                // Unites single-pixel rects, starting from an empty QRect, into the bounding box
                // of all black pixels.
                painted |= QRect(x, y, 1, 1);
            }
        }
    }
    return painted;
}

} // namespace

Q_DECLARE_METATYPE(MapCase)

class MapPictureTest : public QObject {
    Q_OBJECT

private slots:
    void pictureFillsTheWidgetKeepingItsProportions_data();
    void pictureFillsTheWidgetKeepingItsProportions();
    void theMapIsLaidOutByTheMetricsOfTheFontItIsDrawnIn();
    void windowAndSvgFileAgreeAndNoTextCrossesAnother_data();
    void windowAndSvgFileAgreeAndNoTextCrossesAnother();
};

void MapPictureTest::pictureFillsTheWidgetKeepingItsProportions_data() {
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("painted");
    QTest::newRow("same proportions") << QSize(200, 100) << QRect(0, 0, 200, 100);
    // 200 by 300: the scale is min(200/100, 300/50) = 2, giving 200 by 100, centred at y = (300 -
    // 100) / 2 = 100.
    QTest::newRow("too tall: centred vertically") << QSize(200, 300) << QRect(0, 100, 200, 100);
    // 400 by 100: the scale is min(4, 2) = 2, giving 200 by 100, centred at x = 100.
    QTest::newRow("too wide: centred horizontally") << QSize(400, 100) << QRect(100, 0, 200, 100);
}

void MapPictureTest::pictureFillsTheWidgetKeepingItsProportions() {
    QFETCH(QSize, widget);
    QFETCH(QRect, painted);
    QCOMPARE(paintedIn(widget), painted);
}

void MapPictureTest::theMapIsLaidOutByTheMetricsOfTheFontItIsDrawnIn() {
    for (const bool bold : {false, true}) {
        for (const double size : {9.0, 11.0, 14.0}) {
            for (const std::string text :
                 {"usable at least 67.1 MB", "PASS E: (/media/caf\u00e9 [31m)", "WWW iii"}) {
                const double drawn = drawnText(QString::fromStdString(text), size, bold).width;
                // Kerning only narrows a text: the layout's widths are never short of it.
                const double laidOut = textWidth(text, size, bold);
                // A laid-out width of 100 allows drawn widths from 97 up to 100.25.
                QVERIFY2(drawn <= laidOut + 0.25 && drawn >= laidOut * 0.97,
                         qPrintable(QString::fromStdString(text) + ": " + QString::number(drawn)));
            }
        }
    }
}

void MapPictureTest::windowAndSvgFileAgreeAndNoTextCrossesAnother_data() {
    QTest::addColumn<MapCase>("kind");
    QTest::addColumn<MapTheme>("theme");
    const std::pair<const char*, MapCase> cases[] = {
        {"plain run", MapCase::Plain},
        {"run with I/O errors", MapCase::IoErrors},
        {"stopped run", MapCase::Stopped},
        {"fake under the fake test", MapCase::FakeUnderFakeTest},
        {"quick check of a fake", MapCase::QuickFake},
        {"quick check of a healthy drive", MapCase::QuickHealthy},
    };
    // Each case in both themes: twelve rows.
    for (const auto& [name, kind] : cases) {
        QTest::addRow("%s, light", name) << kind << MapTheme::Light;
        QTest::addRow("%s, dark", name) << kind << MapTheme::Dark;
    }
}

void MapPictureTest::windowAndSvgFileAgreeAndNoTextCrossesAnother() {
    QFETCH(MapCase, kind);
    QFETCH(MapTheme, theme);
    const MappedRun run = mappedRun(kind);
    const MapScene scene = driveMapScene(run.subject(), theme);

    MapPicture window;
    window.setScene(scene);
    // Sized to the picture itself, so the widget draws at the same scale as the SVG.
    window.resize(window.pictureSize());
    QImage painted(window.pictureSize(), QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    window.render(&painted);
    QImage rendered(window.pictureSize(), QImage::Format_ARGB32);
    rendered.fill(Qt::transparent);
    {
        QSvgRenderer svg(QByteArray::fromStdString(sceneSvg(scene)));
        QVERIFY(svg.isValid());
        QPainter painter(&rendered);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
    }
    const double share = differingShare(painted, rendered);
    // At most 0.5 % of pixels may differ beyond antialiasing.
    QVERIFY2(share <= 0.005, qPrintable(QString::number(share * 100) + " % of pixels differ"));

    const QRectF picture(0, 0, scene.width, scene.height);
    std::vector<QRectF> boxes;
    // Each text must lie inside the picture and cross none of the texts before it. Other kinds of
    // shape are skipped.
    for (const SceneItem& item : scene.items) {
        if (const auto* text = std::get_if<SceneText>(&item.shape)) {
            const QRectF box = drawnBox(*text);
            QVERIFY2(picture.contains(box), text->text.c_str());
            for (const QRectF& other : boxes) {
                QVERIFY2(!other.intersects(box), text->text.c_str());
            }
            boxes.push_back(box);
        }
    }
}

QTEST_MAIN(MapPictureTest)
#include "MapPictureTest.moc"
