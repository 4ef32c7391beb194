/*
 * Keeps shapes in drawing order under their group names and measures texts by the font's metrics.
 */
#include "MapScene.h"

#include "MapFont.h"

void MapScene::add(std::string_view group, SceneRect rect) {
    items.push_back({std::string(group), std::move(rect)});
}

void MapScene::add(std::string_view group, SceneLine line) {
    items.push_back({std::string(group), std::move(line)});
}

void MapScene::add(std::string_view group, SceneText text) {
    items.push_back({std::string(group), std::move(text)});
}

TextBounds textBox(const SceneText& text) {
    const double width = textWidth(text.text, text.size, text.bold);
    // The anchor decides where x falls: a width of 50 at x 100 gives a left edge of 100, 75 or 50
    // for start, middle or end. At size 10 the box then spans 9.28 above the baseline and 2.36
    // below it.
    const double left = text.anchor == TextAnchor::Start    ? text.x
                        : text.anchor == TextAnchor::Middle ? text.x - width / 2
                                                            : text.x - width;
    return {left, text.y - MapFont::Ascent * text.size, left + width,
            text.y + MapFont::Descent * text.size};
}
