#include "WindowFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>
#include <optional>

namespace {

// Families with the widths of the face the layout was drawn with, or close to them. Arial, whose
// widths Liberation Sans and Arimo share, is the one Windows has.
const QStringList FittingFamilies{"Liberation Sans", "Arimo", "Nimbus Sans", "Arial"};

// How far a face may be condensed: further, letters start to crowd.
constexpr int WindowStretchFloor = 90;
constexpr int LabelStretchFloor = 50;

bool fits(const QFont& font, const QList<TextBox>& boxes) {
    // Text lays out at fractional widths: a rounded width can hide a wrap.
    const QFontMetricsF metrics(font);
    for (const TextBox& box : boxes) {
        if (metrics.horizontalAdvance(box.text) > box.width) {
            return false;
        }
    }
    return true;
}

// font at the largest stretch from its own down to floor at which every box holds its text.
std::optional<QFont> condensedToFit(QFont font, const QList<TextBox>& boxes, int floor) {
    const int widest = font.stretch() == QFont::AnyStretch ? QFont::Unstretched : font.stretch();
    for (int stretch = widest; stretch >= floor; --stretch) {
        font.setStretch(stretch);
        if (fits(font, boxes)) {
            return font;
        }
    }
    return std::nullopt;
}

QFont sansFont(const QString& family, double scale) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(static_cast<int>(std::lround(11 * scale)));
    return font;
}

} // namespace

QFont windowFont(double scale, const QList<TextBox>& boxes) {
    QStringList families;
    for (const QString& family : FittingFamilies) {
        if (QFontDatabase::hasFamily(family)) {
            families << family;
        }
    }
    const QString desktopFamily = QApplication::font().family();
    families << desktopFamily;
    for (const QString& family : families) {
        if (std::optional<QFont> font =
                condensedToFit(sansFont(family, scale), boxes, WindowStretchFloor)) {
            return *font;
        }
    }
    QFont font = sansFont(desktopFamily, scale);
    font.setStretch(WindowStretchFloor);
    return font;
}

QFont fontFitting(QFont font, const QString& text, int width) {
    if (std::optional<QFont> fitting = condensedToFit(font, {{text, width}}, LabelStretchFloor)) {
        return *fitting;
    }
    font.setStretch(LabelStretchFloor);
    return font;
}
