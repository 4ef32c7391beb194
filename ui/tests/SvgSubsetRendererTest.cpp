/*
 * Holds SvgSubsetRenderer to QSvgRenderer by drawing the same documents with both at
 * QSvgRenderer's default size and allowing at most 0.5% of the pixels to differ clearly. The
 * documents are drive maps from a finished run, one per theme, plus small hand-written ones for
 * style inheritance, opacity and dashes, text placement and a moved view box. Separate tests check
 * the sizes read from the document and that text which is not SVG leaves the renderer invalid.
 */
#include "ui/svg-subset/SvgSubsetRenderer.h"

#include "FormFixture.h"
#include "map/DriveMap.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>

namespace {

// Both renderers are built from the document and paint through an antialiased QPainter onto a
// white image, so the renderer is the only thing that differs.
template <typename Renderer> QImage drawn(const QByteArray& svg, const QSize& size) {
    Renderer renderer(svg);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// The share of pixels whose colours differ clearly, compared at a quarter of the size: the two
// place a glyph's edges a pixel apart now and then, which matters nowhere.
double differingShare(const QImage& full, const QImage& fullOther) {
    // Both images are scaled to a quarter of the first one's size, so the two grids match pixel
    // for pixel.
    const QImage a = full.scaled(full.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b =
        fullOther.scaled(full.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The absolute differences of red, green and blue are summed, and a pixel counts only
            // when that sum exceeds 96.
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) >
                96) {
                ++differing;
            }
        }
    }
    // Example: a 200 × 100 drawing compares 50 × 25 = 1,250 pixels, so the 0.005 limit allows 6 of
    // them to differ.
    return double(differing) / double(a.width() * a.height());
}

// The opening tag is left unclosed, so each row adds its own viewBox and content, or closes it at
// once as Header + "/>".
const QByteArray Header = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" )";

} // namespace

// The stand-in draws the Windows build's drive maps where its Qt has no SVG module; here it is
// held to what Qt SVG itself draws.
class SvgSubsetRendererTest : public QObject {
    Q_OBJECT

private slots:
    void drawsWhatQtSvgDraws_data();
    void drawsWhatQtSvgDraws();
    void sizesComeFromTheDocument();
    void textThatIsNoSvgIsInvalid();
};

void SvgSubsetRendererTest::drawsWhatQtSvgDraws_data() {
    QTest::addColumn<QByteArray>("svg");
    // The drive map rows are drawn from the form's state after a completed 3,000-block run on E,
    // once for each theme.
    FormFixture fixture(3000 * 512);
    fixture.form->show();
    fixture.pick('E');
    QTest::mouseClick(fixture.form->TestButton, Qt::LeftButton);
    for (const MapTheme theme : {MapTheme::Light, MapTheme::Dark}) {
        QTest::addRow("drive map, theme %d", int(theme))
            << QByteArray::fromStdString(driveMapSvg(fixture.form->mapSubject(), theme));
    }
    QTest::newRow("groups pass styles on, elements override them")
        << Header + R"(viewBox="0 0 200 100"><g fill="#ff0000" stroke="#0000ff" stroke-width="4">)"
                    R"(<rect x="10" y="10" width="50" height="50"/><g fill="none">)"
                    R"(<rect x="80" y="10" width="50" height="50"/></g>)"
                    R"(<rect x="150" y="10" width="40" height="50" fill="#00ff00" stroke="none"/>)"
                    R"(</g></svg>)";
    QTest::newRow("opacity and dashes")
        << Header +
               R"(viewBox="0 0 200 100"><rect width="200" height="100" fill="#000000" )"
               R"(fill-opacity="0.3"/><line x1="10" y1="50" x2="190" y2="50" stroke="#ff0000" )"
               R"(stroke-width="6" stroke-dasharray="12 6"/></svg>)";
    QTest::newRow("text anchors, sizes and weight")
        << Header +
               R"(viewBox="0 0 200 100"><g font-family="sans-serif" font-size="14">)"
               R"(<text x="100" y="20" text-anchor="middle">middle</text>)"
               R"(<text x="190" y="50" text-anchor="end" font-weight="bold">end &amp; bold</text>)"
               R"(<text x="10" y="90" font-size="20" fill="#0000ff">start</text></g></svg>)";
    QTest::newRow("view box moved and scaled")
        << Header +
               R"(viewBox="50 25 100 50"><rect x="50" y="25" width="50" height="25" )"
               R"(fill="#000000"/><rect x="100" y="50" width="50" height="25" fill="#ff0000"/></svg>)";
}

void SvgSubsetRendererTest::drawsWhatQtSvgDraws() {
    QFETCH(QByteArray, svg);
    // Both renderers draw at QSvgRenderer's default size, so the comparison does not depend on the
    // size SvgSubsetRenderer reports.
    const QSize size = QSvgRenderer(svg).defaultSize();
    const QImage expected = drawn<QSvgRenderer>(svg, size);
    const QImage actual = drawn<SvgSubsetRenderer>(svg, size);
    const double share = differingShare(expected, actual);
    // Both images are saved to the temporary directory only when the check is about to fail, so
    // the difference can be inspected.
    if (share > 0.005) {
        expected.save(QString("%1/expected.png").arg(QDir::tempPath()));
        actual.save(QString("%1/actual.png").arg(QDir::tempPath()));
    }
    QVERIFY2(share <= 0.005, qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
}

void SvgSubsetRendererTest::sizesComeFromTheDocument() {
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="10 20 300 150"/>)";
    SvgSubsetRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.viewBoxF(), QRectF(10, 20, 300, 150));
    // With only a viewBox, the default size is the view box's 300 × 150. The reload shows that
    // width and height attributes give 200 × 100 instead, and that one renderer can be loaded
    // again.
    QCOMPARE(renderer.defaultSize(), QSize(300, 150));
    QVERIFY(renderer.load(Header + "/>"));
    QCOMPARE(renderer.defaultSize(), QSize(200, 100));
}

void SvgSubsetRendererTest::textThatIsNoSvgIsInvalid() {
    SvgSubsetRenderer renderer;
    for (const QByteArray& text :
         {QByteArray("not a picture"), QByteArray("<html/>"), Header + "><rect></svg>"}) {
        QVERIFY2(!renderer.load(text), text.constData());
        QVERIFY(!renderer.isValid());
    }
}

QTEST_MAIN(SvgSubsetRendererTest)
#include "SvgSubsetRendererTest.moc"
