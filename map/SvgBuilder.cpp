/*
 * Builds SVG text by appending to one string. The constructor writes the XML declaration and the
 * opening svg tag; open, add, text and close write elements; finish closes the root and hands the
 * string over, so it comes last. Attribute values and text pass through xmlEscaped, which decodes
 * UTF-8 and rewrites whatever XML cannot carry.
 */
#include "SvgBuilder.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The code point of the well-formed UTF-8 sequence at the start of text and its length; a byte
// that starts none gives Replacement and length 1.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    // The lead byte gives the length. A continuation byte (0x80 to 0xBF) as lead gives 0 and is
    // replaced, as is any lead above 0xF4 or a sequence cut off by the end of the text.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) {
        return {Replacement, 1};
    }
    // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for four. C3 A9
    // gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t code = static_cast<char32_t>(lead & (0x7F >> length));
    for (std::size_t at = 1; at < length; ++at) {
        if ((byte(at) & 0xC0) != 0x80) {
            return {Replacement, 1};
        }
        code = (code << 6) | static_cast<char32_t>(byte(at) & 0x3F);
    }
    constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, code points past U+10FFFF and surrogates are rejected; for example, C0 80
    // would give 0 with two bytes. The replacement covers one byte, so decoding resumes at the
    // next byte.
    if (code < Smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return {Replacement, 1};
    }
    return {code, length};
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// What stands for a character that XML 1.0 does not allow: a control character shows as its
// control picture (ESC as U+241B), so a label full of terminal sequences still reads as what it
// holds; the non-characters U+FFFE and U+FFFF show as the replacement character.
char32_t allowedInXml(char32_t code) {
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') {
        // Adding the code to U+2400 keeps the control pictures in code order. Tab, newline and
        // carriage return pass through unchanged.
        return U'\u2400' + code;
    }
    return code == 0xFFFE || code == 0xFFFF ? Replacement : code;
}

} // namespace

std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // Each step consumes at least one byte, so malformed input cannot stall the loop.
    while (!text.empty()) {
        const auto [code, length] = decodeUtf8(text);
        text.remove_prefix(length);
        switch (code) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            // Everything other than the five markup characters is re-encoded, so malformed bytes
            // leave as U+FFFD.
            appendUtf8(escaped, allowedInXml(code));
        }
    }
    return escaped;
}

std::string shownText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const auto [code, length] = decodeUtf8(text);
        text.remove_prefix(length);
        appendUtf8(shown, allowedInXml(code));
    }
    return shown;
}

std::string svgNumber(double value) {
    // Rounds to hundredths and trims trailing zeros: 3.14159 gives "3.14", 2.5 gives "2.5" and 7
    // gives "7". A value that rounds to zero, such as -0.001, prints as "0" rather than "-0".
    const double rounded = std::round(value * 100) / 100;
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                            std::chars_format::fixed, 2);
    std::string_view digits(text, static_cast<std::size_t>(end - text));
    if (error != std::errc{}) {
        return "0";
    }
    // Fixed format with two decimals always includes a point, so trimming zeros stops there.
    while (digits.back() == '0') {
        digits.remove_suffix(1);
    }
    if (digits.back() == '.') {
        digits.remove_suffix(1);
    }
    return std::string(digits);
}

SvgBuilder::SvgBuilder(double width, double height) {
    out_.reserve(64 * 1024);
    out_ += R"(<?xml version="1.0" encoding="UTF-8"?>)"
            "\n"
            R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny")";
    attributes({{"width", svgNumber(width)},
                {"height", svgNumber(height)},
                {"viewBox", "0 0 " + svgNumber(width) + " " + svgNumber(height)}});
    out_ += ">\n";
}

void SvgBuilder::open(std::string_view tag, std::initializer_list<Attribute> list) {
    out_ += '<';
    out_ += tag;
    attributes(list);
    out_ += ">\n";
}

void SvgBuilder::close(std::string_view tag) {
    out_ += "</";
    out_ += tag;
    out_ += ">\n";
}

void SvgBuilder::add(std::string_view tag, std::initializer_list<Attribute> list) {
    out_ += '<';
    out_ += tag;
    attributes(list);
    out_ += "/>\n";
}

void SvgBuilder::text(std::initializer_list<Attribute> list, std::string_view content) {
    out_ += "<text";
    attributes(list);
    out_ += '>';
    out_ += xmlEscaped(content);
    out_ += "</text>\n";
}

std::string SvgBuilder::finish() {
    out_ += "</svg>\n";
    // Moves the text out, so the builder is spent afterwards.
    return std::move(out_);
}

// Values are quoted with double quotation marks, and xmlEscaped turns any " inside a value into
// &quot;.
void SvgBuilder::attributes(std::initializer_list<Attribute> list) {
    for (const Attribute& attribute : list) {
        out_ += ' ';
        out_ += attribute.name;
        out_ += "=\"";
        out_ += xmlEscaped(attribute.value);
        out_ += '"';
    }
}
