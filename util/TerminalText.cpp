/*
 * Turns text into printable escapes one byte or UTF-8 sequence at a time. ASCII controls and DEL
 * get short or hex escapes. Printable ASCII and well-formed multi-byte sequences pass through
 * unchanged. C1 controls and bytes that start no valid sequence become hex escapes.
 */
#include "TerminalText.h"

#include <cstdint>

namespace {

std::string hexEscape(unsigned char byte) {
    constexpr char Digits[] = "0123456789abcdef";
    // Two lowercase hex digits, high nibble first: 0x9B gives "\x9b".
    return std::string("\\x") + Digits[byte >> 4] + Digits[byte & 0xF];
}

std::string controlEscape(unsigned char c) {
    switch (c) {
    case 0x1B:
        return "\\e";
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    default:
        return hexEscape(c);
    }
}

// The length of the well-formed UTF-8 sequence at the start of text; 0 when there is none.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t least = 0;
    // Leads 0xC0 and 0xC1 could only encode overlong two-byte forms, so they are not accepted as
    // leads.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() < length) {
        return 0;
    }
    // The mask keeps the lead's payload bits, e.g. 0x0F for length 3. Bytes E2 82 AC give 2, then
    // 0x82, then 0x20AC, which is at least 0x800, so the length is 3.
    std::uint32_t code = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3FU);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past 0x10FFFF and UTF-16
    // surrogates.
    return code < least || code > 0x10FFFF || surrogate ? 0 : length;
}

bool isC1Control(std::string_view sequence) {
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

} // namespace

std::string terminalSafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        if (c < 0x20 || c == 0x7F) {
            safe += controlEscape(c);
            text.remove_prefix(1);
            continue;
        }
        if (c < 0x80) {
            safe += text.front();
            text.remove_prefix(1);
            continue;
        }
        const std::size_t length = sequenceLength(text);
        // Only the lead byte is escaped and skipped; any continuation bytes after it fail as leads
        // on later passes and are escaped one by one.
        if (length == 0) {
            safe += hexEscape(c);
            text.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = text.substr(0, length);
        // C2 80 to C2 9F is valid UTF-8 but still a control, so both bytes are escaped.
        if (isC1Control(sequence)) {
            safe += hexEscape(static_cast<unsigned char>(sequence[0])) +
                    hexEscape(static_cast<unsigned char>(sequence[1]));
        } else {
            safe += sequence;
        }
        text.remove_prefix(length);
    }
    return safe;
}
