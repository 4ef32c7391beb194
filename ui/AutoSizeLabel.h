#pragma once

#include <QLabel>

// Shows text as plain text and sizes the label's width to it, keeping its height.
void setAutoSizedText(QLabel* label, const QString& text);

// As setAutoSizedText, with the label's font condensed from its window's as little as needed
// for text to fit in width.
void setFittedText(QLabel* label, const QString& text, int width);
