#pragma once

#include <QString>

// text for a place where Qt guesses whether a text is markup (a tool tip, a message box's
// informative text), so that it shows as it is: a folder named "<b>bold</b>" with its tags, not
// in bold.
QString asPlainText(const QString& text);
