/*
 * Writes a scene as SVG, one element per shape in drawing order, inside an outer group that sets
 * the map font for all text.
 */
#include "SceneSvg.h"

#include "MapFont.h"
#include "SvgBuilder.h"

namespace {

std::string_view anchorName(TextAnchor anchor) {
    return anchor == TextAnchor::Start ? "start" : anchor == TextAnchor::Middle ? "middle" : "end";
}

void write(SvgBuilder& svg, const SceneRect& rect) {
    svg.add("rect", {{"x", svgNumber(rect.x)},
                     {"y", svgNumber(rect.y)},
                     {"width", svgNumber(rect.width)},
                     {"height", svgNumber(rect.height)},
                     {"fill", rect.fill}});
}

void write(SvgBuilder& svg, const SceneLine& line) {
    svg.add("line", {{"x1", svgNumber(line.x1)},
                     {"y1", svgNumber(line.y1)},
                     {"x2", svgNumber(line.x2)},
                     {"y2", svgNumber(line.y2)},
                     {"stroke", line.colour},
                     {"stroke-width", svgNumber(line.width)},
                     {"stroke-dasharray", line.dashed ? "6,4" : "none"}});
}

void write(SvgBuilder& svg, const SceneText& text) {
    svg.text({{"x", svgNumber(text.x)},
              {"y", svgNumber(text.y)},
              {"font-size", svgNumber(text.size)},
              {"font-weight", text.bold ? "bold" : "normal"},
              {"text-anchor", std::string(anchorName(text.anchor))},
              {"fill", text.colour}},
             text.text);
}

} // namespace

std::string sceneSvg(const MapScene& scene) {
    SvgBuilder svg(scene.width, scene.height);
    svg.open("g", {{"font-family", MapFont::Family}});
    const std::string* group = nullptr;
    for (const SceneItem& item : scene.items) {
        // group points at the name of the open <g>. That group closes as soon as an item's name
        // differs, so items with an empty name stay outside every named group.
        if (group != nullptr && *group != item.group) {
            svg.close("g");
            group = nullptr;
        }
        // Only neighbouring items that share the same non-empty name are placed in one <g>.
        if (group == nullptr && !item.group.empty()) {
            svg.open("g", {{"id", item.group}});
            group = &item.group;
        }
        // std::visit calls the write overload that matches the item's shape.
        std::visit([&svg](const auto& shape) { write(svg, shape); }, item.shape);
    }
    // The last named group is still open after the loop and has to close before the font group
    // does.
    if (group != nullptr) {
        svg.close("g");
    }
    svg.close("g");
    return svg.finish();
}
