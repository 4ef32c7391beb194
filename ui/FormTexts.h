#pragma once

#include <QString>
#include <QStringList>

// The window's caption.
inline constexpr const char* WindowCaption = "Orvalin";

// The instructions the log pane shows until the first test, one entry a line.
QStringList instructionLines();

// The footer asking for a donation to the maker's payment account.
QString donationText();

// The hint that a drive holds files, so not all of it can be tested.
inline constexpr const char* UsedSpaceHint = "Delete all files to test the entire drive";
