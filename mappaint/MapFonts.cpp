/*
 * Makes the map font and measures text in it; drawnText measures at DrawnTextSize and scales
 * linearly, which matches how ScenePainter draws text.
 */
#include "MapFonts.h"

#include "map/MapFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>

QFont mapFont(double size, bool bold) {
    static bool loaded = false;
    if (!loaded) {
        for (const char* face : {":/mapfonts/DejaVuSans.ttf", ":/mapfonts/DejaVuSans-Bold.ttf"}) {
            QFontDatabase::addApplicationFont(face);
        }
        loaded = true;
    }
    QFont font(MapFont::Family);
    font.setPixelSize(qRound(size));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

DrawnText drawnText(const QString& text, double size, bool bold) {
    const QFontMetricsF metrics(mapFont(DrawnTextSize, bold));
    // Size 12 gives scale 0.12, so an advance of 500 at size 100 becomes 60.
    const double scale = size / DrawnTextSize;
    return {metrics.horizontalAdvance(text) * scale, metrics.ascent() * scale,
            metrics.descent() * scale};
}
