/*
 * Width follows the text's size hint at the label's font, so setFittedText sets the font before
 * sizing.
 */
#include "AutoSizeLabel.h"

#include "WindowFont.h"

void setAutoSizedText(QLabel* label, const QString& text) {
    label->setText(text);
    label->resize(label->sizeHint().width(), label->height());
}

void setFittedText(QLabel* label, const QString& text, int width) {
    label->setFont(fontFitting(label->window()->font(), text, width));
    setAutoSizedText(label, text);
}
