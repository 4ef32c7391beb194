#include "platform/windows/portable/TerminalSequences.h"

#include <gtest/gtest.h>

namespace {

using Kind = TerminalPiece::Kind;

TerminalPiece text(const char* value) {
    return {Kind::Text, value, 0};
}

// What the progress board writes to redraw three lines, for a console driven by calls.
TEST(TerminalSequences, SplitsTheProgressRedrawIntoItsMoves) {
    EXPECT_EQ(splitTerminalSequences("\r\x1b[2A\x1b[JE: 12%\x1b[K\nF: 40%\x1b[K"),
              (std::vector<TerminalPiece>{text("\r"),
                                          {Kind::CursorUp, {}, 2},
                                          {Kind::ClearToScreenEnd, {}, 0},
                                          text("E: 12%"),
                                          {Kind::ClearToLineEnd, {}, 0},
                                          text("\nF: 40%"),
                                          {Kind::ClearToLineEnd, {}, 0}}));
}

// Sequences of no use to the board, and a cut one at the end, must not reach the console as
// text, where they would show as garbage.
TEST(TerminalSequences, LeavesOutWhatItDoesNotDo) {
    EXPECT_EQ(splitTerminalSequences("a\x1b[1;31mb\x1b[2Kc\x1b"
                                     "d\x1b[1"),
              (std::vector<TerminalPiece>{text("abcd")}));
    EXPECT_EQ(splitTerminalSequences("\x1b[A"),
              (std::vector<TerminalPiece>{{Kind::CursorUp, {}, 1}}));
    EXPECT_EQ(splitTerminalSequences("Clé été"), (std::vector<TerminalPiece>{text("Clé été")}));
}

} // namespace
