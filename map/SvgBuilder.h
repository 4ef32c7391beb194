#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// text with XML's five special characters written as entities, for an attribute or a text node.
// Characters XML 1.0 does not allow (control characters, bytes that are not UTF-8) are replaced
// by visible ones, so that the document stays well-formed whatever a drive's label holds.
std::string xmlEscaped(std::string_view text);

// text as it can be shown: control characters as their control pictures, bytes that are not
// UTF-8 as the replacement character.
std::string shownText(std::string_view text);

// A number as SVG writes it: at most two decimals, no trailing zeros.
std::string svgNumber(double value);

// Builds SVG text element by element, in the subset that SVG Tiny 1.2 renderers draw: shapes,
// text and groups with presentation attributes. Attribute values and texts are escaped.
class SvgBuilder {
public:
    struct Attribute {
        std::string_view name;
        std::string value;
    };

    SvgBuilder(double width, double height);

    void open(std::string_view tag, std::initializer_list<Attribute> attributes);
    void close(std::string_view tag);
    // An element without content.
    void add(std::string_view tag, std::initializer_list<Attribute> attributes);
    void text(std::initializer_list<Attribute> attributes, std::string_view content);
    // The document, ended.
    std::string finish();

private:
    void attributes(std::initializer_list<Attribute> attributes);

    std::string out_;
};
