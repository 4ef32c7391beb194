/*
 * Checks how SvgPicture lays out and drops pictures by rendering the widget into images and
 * locating the black pixels. paintedIn loads a black picture twice as wide as high, renders it at
 * a given widget size onto white and returns the bounding box of the black pixels. The data rows
 * compare that box with the expected centred area that keeps the picture's proportions.
 */
#include "ui/SvgPicture.h"

#include <QImage>
#include <QTest>

namespace {

// A picture twice as wide as high, filled black.
const QByteArray WideBlack = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50">)"
                             R"(<rect width="100" height="50" fill="#000000"/></svg>)";

// Where the picture painted black within a widget of the given size.
QRect paintedIn(const QSize& size) {
    SvgPicture picture;
    picture.setSvg(WideBlack);
    picture.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    picture.render(&image);
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == Qt::black) {
                // Uniting one-pixel rects grows the box to cover every black pixel; it stays empty
                // if none is found.
                painted |= QRect(x, y, 1, 1);
            }
        }
    }
    return painted;
}

} // namespace

class SvgPictureTest : public QObject {
    Q_OBJECT

private slots:
    void pictureFillsTheWidgetKeepingItsProportions_data();
    void pictureFillsTheWidgetKeepingItsProportions();
    void textThatIsNoSvgShowsNothing();
};

void SvgPictureTest::pictureFillsTheWidgetKeepingItsProportions_data() {
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("painted");
    QTest::newRow("its own proportions") << QSize(400, 200) << QRect(0, 0, 400, 200);
    QTest::newRow("larger") << QSize(800, 400) << QRect(0, 0, 800, 400);
    // Example: a 400 × 400 widget holds the 2:1 picture at 400 × 200, centred with (400 − 200) / 2
    // = 100 rows above; the wider row likewise gives (800 − 400) / 2 = 200 columns to the left.
    QTest::newRow("higher") << QSize(400, 400) << QRect(0, 100, 400, 200);
    QTest::newRow("wider") << QSize(800, 200) << QRect(200, 0, 400, 200);
}

void SvgPictureTest::pictureFillsTheWidgetKeepingItsProportions() {
    QFETCH(QSize, widget);
    QFETCH(QRect, painted);
    QCOMPARE(paintedIn(widget), painted);
}

// Not even the picture shown before.
void SvgPictureTest::textThatIsNoSvgShowsNothing() {
    SvgPicture picture;
    picture.setSvg(WideBlack);
    // setSvg reports the failed load by returning false, and the centre pixel must then not be
    // black.
    QVERIFY(!picture.setSvg("not a picture"));
    picture.resize(100, 50);
    QImage image(picture.size(), QImage::Format_ARGB32);
    picture.render(&image);
    QVERIFY(image.pixelColor(50, 25) != QColor(Qt::black));
}

QTEST_MAIN(SvgPictureTest)
#include "SvgPictureTest.moc"
