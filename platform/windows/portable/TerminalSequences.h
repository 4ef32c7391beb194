#pragma once

#include <string>
#include <string_view>
#include <vector>

// One piece of text for a terminal: plain text (line ends included), or one of the control
// sequences the progress lines use.
struct TerminalPiece {
    enum class Kind { Text, CursorUp, ClearToLineEnd, ClearToScreenEnd };
    Kind kind = Kind::Text;
    std::string text; // for Text
    int lines = 0;    // for CursorUp
    bool operator==(const TerminalPiece&) const = default;
};

// The pieces of text, for a console that does not take control sequences and is driven by calls
// instead. Other sequences are left out, so that they never show as garbage.
std::vector<TerminalPiece> splitTerminalSequences(std::string_view text);
