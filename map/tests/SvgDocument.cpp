/*
 * Turns SVG text into a flat list of elements using expat. The started, ended and characters
 * callbacks share one Parse, which keeps a stack of open element indices and a parallel stack of
 * the group id in force at each. The queries then scan that list in document order.
 */
#include "SvgDocument.h"

#include <expat.h>

namespace {

struct Parse {
    SvgDocument document;
    std::vector<std::size_t> open;   // indices of the elements not yet closed
    std::vector<std::string> groups; // the id in force at each open element
};

void XMLCALL started(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& parse = *static_cast<Parse*>(data);
    SvgElement element;
    element.tag = name;
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        element.attributes[a[0]] = a[1];
    }
    // An element's group is the id in force at its parent. An element with its own id is therefore
    // not in its own group: in <g id="heading"><text>, the text's group is "heading" and the g's
    // group is "".
    element.group = parse.groups.empty() ? std::string() : parse.groups.back();
    const auto id = element.attributes.find("id");
    // The element's own id, if it has one, becomes the group for its children; otherwise they
    // inherit the parent's.
    parse.groups.push_back(id != element.attributes.end() ? id->second : element.group);
    // Indices are stored rather than pointers, because growing the vector would invalidate
    // pointers.
    parse.open.push_back(parse.document.elements.size());
    parse.document.elements.push_back(std::move(element));
}

void XMLCALL ended(void* data, const XML_Char*) {
    auto& parse = *static_cast<Parse*>(data);
    parse.open.pop_back();
    parse.groups.pop_back();
}

void XMLCALL characters(void* data, const XML_Char* text, int length) {
    auto& parse = *static_cast<Parse*>(data);
    if (!parse.open.empty()) {
        // Only the innermost open element gets the text. Appending matters because expat may
        // deliver one text in several chunks.
        parse.document.elements[parse.open.back()].text.append(text,
                                                               static_cast<std::size_t>(length));
    }
}

} // namespace

std::vector<const SvgElement*> SvgDocument::inGroup(std::string_view id,
                                                    std::string_view tag) const {
    std::vector<const SvgElement*> found;
    for (const SvgElement& element : elements) {
        // Only an exact match counts, so elements under a nested group with its own id are left
        // out.
        if (element.group == id && element.tag == tag) {
            found.push_back(&element);
        }
    }
    return found;
}

const SvgElement* SvgDocument::withId(std::string_view id) const {
    for (const SvgElement& element : elements) {
        const auto at = element.attributes.find("id");
        if (at != element.attributes.end() && at->second == id) {
            return &element;
        }
    }
    return nullptr;
}

std::string SvgDocument::textOf(std::string_view id) const {
    std::string text;
    // Joins the group's texts with no separator, so a heading broken into several text lines reads
    // back whole.
    for (const SvgElement* element : inGroup(id, "text")) {
        text += element->text;
    }
    return text;
}

SvgDocument parseSvg(const std::string& text) {
    Parse parse;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &parse);
    XML_SetElementHandler(parser, started, ended);
    XML_SetCharacterDataHandler(parser, characters);
    // The whole text is passed in one final call. On failure, the elements parsed before the error
    // are kept.
    parse.document.wellFormed =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    if (!parse.document.wellFormed) {
        parse.document.error = XML_ErrorString(XML_GetErrorCode(parser));
    }
    XML_ParserFree(parser);
    return std::move(parse.document);
}
