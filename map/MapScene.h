#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where a text's x lies on it.
enum class TextAnchor { Start, Middle, End };

struct SceneRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::string fill; // "#rrggbb"
    bool operator==(const SceneRect&) const = default;
};

struct SceneLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    std::string colour;
    double width = 1;
    bool dashed = false;
    bool operator==(const SceneLine&) const = default;
};

// One line of text in the map's font; y is its baseline. text is as shown: no control
// characters, valid UTF-8.
struct SceneText {
    double x = 0;
    double y = 0;
    std::string text;
    std::string colour;
    double size = 11;
    bool bold = false;
    TextAnchor anchor = TextAnchor::Start;
    bool operator==(const SceneText&) const = default;
};

// A shape and the part of the map it belongs to ("write-speed", "samples-lost"; may be empty).
struct SceneItem {
    std::string group;
    std::variant<SceneRect, SceneLine, SceneText> shape;
    bool operator==(const SceneItem&) const = default;
};

// A picture as shapes in drawing order, in its own units from the top left.
struct MapScene {
    double width = 0;
    double height = 0;
    std::vector<SceneItem> items;

    void add(std::string_view group, SceneRect rect);
    void add(std::string_view group, SceneLine line);
    void add(std::string_view group, SceneText text);
    // The shapes of one kind in a group, in drawing order.
    template <typename Shape> std::vector<const Shape*> in(std::string_view group) const {
        std::vector<const Shape*> found;
        for (const SceneItem& item : items) {
            if (item.group == group && std::holds_alternative<Shape>(item.shape)) {
                found.push_back(&std::get<Shape>(item.shape));
            }
        }
        return found;
    }
    bool operator==(const MapScene&) const = default;
};

// The box a text takes, by the map font's metrics: from its ascent to its descent.
struct TextBounds {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool overlaps(const TextBounds& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

TextBounds textBox(const SceneText& text);
