#pragma once

#include <string>
#include <string_view>

// Text from a drive (a volume label, a mount path, a file name) as it may reach a terminal: its
// control characters shown as visible escapes, as ls shows them, so that a crafted name cannot
// recolour, retitle or clear the terminal. ESC becomes \e, BEL \a, BS \b, TAB \t, LF \n, CR \r,
// VT \v, FF \f; the other C0 controls, DEL, the C1 controls (U+0080 to U+009F) and bytes that are
// no UTF-8 become \xNN, byte by byte. Every other character, backslashes included, is kept.
std::string terminalSafe(std::string_view text);
