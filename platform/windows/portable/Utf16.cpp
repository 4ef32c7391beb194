/*
 * Converts between UTF-8 and UTF-16 one code point at a time, replacing each malformed sequence
 * with U+FFFD rather than failing. Decoding refuses overlong forms, values past U+10FFFF and
 * encoded surrogates; code points above U+FFFF become, or come from, a high and low surrogate
 * pair.
 */
#include "Utf16.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The code point starting at text[i], i moved past it.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    // Moves i past the lead byte first, so a bad lead consumes exactly one byte and the caller's
    // loop always moves forward.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80U) {
        return lead;
    }
    int length = 0;
    char32_t point = 0;
    char32_t least = 0;
    // The lead byte's high bits give the number of continuation bytes to follow and the smallest
    // code point that length may hold.
    if ((lead & 0xE0U) == 0xC0U) {
        length = 1;
        point = lead & 0x1FU;
        least = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 2;
        point = lead & 0x0FU;
        least = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 3;
        point = lead & 0x07U;
        least = 0x10000;
    } else {
        return Replacement;
    }
    for (int n = 0; n < length; ++n) {
        // A missing continuation byte gives U+FFFD without consuming it, so the byte there is
        // decoded afresh as a lead.
        if (i >= text.size() || !continuation(static_cast<unsigned char>(text[i]))) {
            return Replacement;
        }
        point = (point << 6U) | (static_cast<unsigned char>(text[i++]) & 0x3FU);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    // E.g. C0 80 decodes to 0, below the 0x80 a two-byte form needs, so this overlong form is
    // refused.
    return point < least || point > 0x10FFFF || surrogate ? Replacement : point;
}

void appendUtf8(std::string& out, char32_t point) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        byte(0xC0U | (point >> 6U));
        byte(0x80U | (point & 0x3FU));
    } else if (point < 0x10000) {
        byte(0xE0U | (point >> 12U));
        byte(0x80U | ((point >> 6U) & 0x3FU));
        byte(0x80U | (point & 0x3FU));
    } else {
        byte(0xF0U | (point >> 18U));
        byte(0x80U | ((point >> 12U) & 0x3FU));
        byte(0x80U | ((point >> 6U) & 0x3FU));
        byte(0x80U | (point & 0x3FU));
    }
}

bool highSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool lowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // One unit per byte is never too few: each code point, or replaced sequence, takes no more
    // UTF-16 units than the UTF-8 bytes it consumed.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t point = decodeUtf8(text, i);
        if (point < 0x10000) {
            out += static_cast<char16_t>(point);
        } else {
            // E.g. U+1F600 leaves 0xF600 above the plane, giving the units 0xD83D and 0xDE00.
            const char32_t above = point - 0x10000;
            out += static_cast<char16_t>(0xD800U + (above >> 10U));
            out += static_cast<char16_t>(0xDC00U + (above & 0x3FFU));
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate joins the next unit only when that is a low one; a lone surrogate of
        // either kind becomes U+FFFD.
        if (highSurrogate(unit) && i + 1 < text.size() && lowSurrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800U;
            const char32_t low = text[++i] - 0xDC00U;
            appendUtf8(out, 0x10000 + ((high << 10U) | low));
        } else if (highSurrogate(unit) || lowSurrogate(unit)) {
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}
