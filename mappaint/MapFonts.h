#pragma once

#include <QFont>

// The map font at a pixel size, bold or not, as the map lays out its text: from the font files
// the program carries, loaded the first time. Needs a QGuiApplication.
QFont mapFont(double size, bool bold);

// Text is drawn in the map font at this size and scaled, as SVG renderers draw it, so that
// glyphs sit where the font's own metrics put them at any size.
constexpr double DrawnTextSize = 100;

// How wide text is drawn at size, and how far it reaches above and below its baseline.
struct DrawnText {
    double width = 0;
    double ascent = 0;
    double descent = 0;
};
DrawnText drawnText(const QString& text, double size, bool bold);
