/*
 * Converts text to Qt rich text only when Qt would otherwise guess that it is markup.
 */
#include "PlainText.h"

#include <QTextDocument>

QString asPlainText(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}
