#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// An SVG file as an XML parser reads it: every element with its attributes, the id of the
// nearest group around it that has one, and its text.
struct SvgElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string group; // id of the nearest enclosing element with an id
    std::string text;

    double number(const std::string& name) const { return std::stod(attributes.at(name)); }
};

struct SvgDocument {
    bool wellFormed = false;
    std::string error;
    std::vector<SvgElement> elements;

    std::vector<const SvgElement*> inGroup(std::string_view id, std::string_view tag) const;
    const SvgElement* withId(std::string_view id) const;
    // The texts of the group with this id, one after the other.
    std::string textOf(std::string_view id) const;
};

// Parses text with expat.
SvgDocument parseSvg(const std::string& text);
