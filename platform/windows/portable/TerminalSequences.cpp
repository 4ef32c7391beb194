/*
 * Splits text into plain runs and the few CSI sequences (ESC, '[', parameters, a final byte from
 * '@' to '~') that move the cursor up or clear to a line's or the screen's end. Adjacent text
 * joins one Text piece, an ESC not followed by '[' is dropped alone, and an unrecognised sequence
 * is dropped whole.
 */
#include "TerminalSequences.h"

namespace {

constexpr char Escape = '\x1b';

bool finalByte(char c) {
    return c >= '@' && c <= '~';
}

// The piece a CSI sequence ("\x1b[" parameters final) stands for; Text (empty) when none.
TerminalPiece pieceOf(std::string_view parameters, char final) {
    using Kind = TerminalPiece::Kind;
    // Only the default parameter, empty or "0", clears to the end; other erase forms give no
    // piece.
    const bool plain = parameters.empty() || parameters == "0";
    if (final == 'A') {
        int lines = 0;
        for (const char c : parameters) {
            // Only digits are taken, and the cap stops the count before it could overflow an int;
            // "\x1b[A" moves one line up and "\x1b[3A" three.
            if (c < '0' || c > '9' || lines > 9999) {
                return {};
            }
            lines = lines * 10 + (c - '0');
        }
        return {Kind::CursorUp, {}, parameters.empty() ? 1 : lines};
    }
    if (final == 'K' && plain) {
        return {Kind::ClearToLineEnd, {}, 0};
    }
    if (final == 'J' && plain) {
        return {Kind::ClearToScreenEnd, {}, 0};
    }
    return {};
}

void appendText(std::vector<TerminalPiece>& pieces, std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (pieces.empty() || pieces.back().kind != TerminalPiece::Kind::Text) {
        pieces.push_back({});
    }
    pieces.back().text += text;
}

} // namespace

std::vector<TerminalPiece> splitTerminalSequences(std::string_view text) {
    std::vector<TerminalPiece> pieces;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t escape = text.find(Escape, at);
        // When no ESC is left, escape is npos and substr takes the rest of the text.
        appendText(pieces, text.substr(at, escape - at));
        if (escape == std::string_view::npos) {
            break;
        }
        if (escape + 1 >= text.size() || text[escape + 1] != '[') {
            at = escape + 1;
            continue;
        }
        std::size_t end = escape + 2;
        while (end < text.size() && !finalByte(text[end])) {
            ++end;
        }
        // A sequence cut off before its final byte ends the output, so a partial sequence never
        // shows as text.
        if (end >= text.size()) {
            break;
        }
        const TerminalPiece piece = pieceOf(text.substr(escape + 2, end - escape - 2), text[end]);
        if (piece.kind != TerminalPiece::Kind::Text) {
            pieces.push_back(piece);
        }
        at = end + 1;
    }
    return pieces;
}
