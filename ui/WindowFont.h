#pragma once

#include <QFont>
#include <QList>
#include <QString>

// A text and the width it must fit in, in pixels.
struct TextBox {
    QString text;
    int width = 0;
};

// The window's font: the first installed family of Liberation Sans, Arimo, Nimbus Sans, Arial and
// the desktop's own whose letters, at the layout's 11 pixels (8 points at 96 dots per inch) times
// scale, fit every box once condensed by at most a tenth; condensed as little as that takes.
// When none fits, the desktop's family condensed by a tenth.
QFont windowFont(double scale, const QList<TextBox>& boxes);

// font, condensed further as little as needed for text to fit in width, and to half at most.
QFont fontFitting(QFont font, const QString& text, int width);
