/*
 * Breaks a text into lines that fit a width in the map font. brokenLines keeps cutting the rest
 * while textWidth finds it too wide: fittingLength finds the longest prefix that fits, ending on a
 * UTF-8 character boundary, and breakAt moves the cut back to just after a separator. The cut
 * lines plus the final rest join back into the input.
 */
#include "TextBreaks.h"

#include "MapFont.h"

#include <string_view>

namespace {

// The longest start of text that fits, cut between characters; at least one character.
std::size_t fittingLength(std::string_view text, double width, double size, bool bold) {
    std::size_t length = 0;
    for (std::size_t next = 1; next <= text.size(); ++next) {
        // A byte starts a character unless its top two bits are 10, which marks a UTF-8
        // continuation byte; the end of the text also counts as a boundary.
        const bool startsCharacter =
            next == text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80;
        if (startsCharacter) {
            // The length > 0 test keeps the first character even when it alone is too wide, so
            // every cut is at least one character long and brokenLines' loop moves forward.
            if (length > 0 && textWidth(text.substr(0, next), size, bold) > width) {
                break;
            }
            length = next;
        }
    }
    return length;
}

std::size_t breakAt(std::string_view text, std::size_t fits) {
    // Separators are tried in this order, so "a, b c" with all six bytes fitting breaks after ", "
    // (cut 3, line "a, ") even though a later space also fits.
    for (const std::string_view separator : {", ", ": ", " "}) {
        const std::size_t at = text.substr(0, fits).rfind(separator);
        // A separator at index 0 is skipped, since it would make a line of nothing but the
        // separator.
        if (at != std::string_view::npos && at > 0) {
            return at + separator.size();
        }
    }
    return fits;
}

} // namespace

std::vector<std::string> brokenLines(const std::string& text, double width, double size,
                                     bool bold) {
    std::vector<std::string> lines;
    std::string_view rest = text;
    while (textWidth(rest, size, bold) > width) {
        const std::size_t cut = breakAt(rest, fittingLength(rest, width, size, bold));
        lines.emplace_back(rest.substr(0, cut));
        rest.remove_prefix(cut);
    }
    lines.emplace_back(rest);
    return lines;
}
