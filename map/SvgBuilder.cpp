#include "SvgBuilder.h"

#include <charconv>
#include <cmath>

std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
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
            escaped += c;
        }
    }
    return escaped;
}

std::string svgNumber(double value) {
    const double rounded = std::round(value * 100) / 100;
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, rounded == 0 ? 0.0 : rounded,
                                            std::chars_format::fixed, 2);
    std::string_view digits(text, static_cast<std::size_t>(end - text));
    if (error != std::errc{}) {
        return "0";
    }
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

void SvgBuilder::rect(double x, double y, double width, double height) {
    add("rect", {{"x", svgNumber(x)},
                 {"y", svgNumber(y)},
                 {"width", svgNumber(width)},
                 {"height", svgNumber(height)}});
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
    return std::move(out_);
}

void SvgBuilder::attributes(std::initializer_list<Attribute> list) {
    for (const Attribute& attribute : list) {
        out_ += ' ';
        out_ += attribute.name;
        out_ += "=\"";
        out_ += xmlEscaped(attribute.value);
        out_ += '"';
    }
}
