/*
 * Adds shapes to the scene, each moved down by shift, and records every text's box so that
 * freeText can keep later texts clear of it. A text added with text() is never moved itself, but
 * it still blocks the free texts placed after it.
 */
#include "MapCanvas.h"

#include "MapLayout.h"

#include <algorithm>

void MapCanvas::rect(std::string_view group, SceneRect rect) {
    rect.y += shift;
    scene.add(group, std::move(rect));
}

void MapCanvas::line(std::string_view group, SceneLine line) {
    line.y1 += shift;
    line.y2 += shift;
    scene.add(group, std::move(line));
}

void MapCanvas::text(std::string_view group, SceneText text) {
    text.y += shift;
    texts.push_back(textBox(text));
    scene.add(group, std::move(text));
}

void MapCanvas::freeText(std::string_view group, SceneText text) {
    text.y += shift;
    const TextBounds box = textBox(text);
    const double edge = MapLayout::Width - MapLayout::SideMargin;
    // Moves the text in by however far its box crosses either side margin: a box whose left edge
    // is at 4 moves right by 4.
    text.x += std::max(MapLayout::SideMargin - box.left, 0.0) - std::max(box.right - edge, 0.0);
    const auto crosses = [this](const TextBounds& placed) {
        return std::any_of(texts.begin(), texts.end(),
                           [&placed](const TextBounds& other) { return other.overlaps(placed); });
    };
    // Each step is 1.3 times the font size, so the loop ends at the latest once the text lies
    // below every box recorded so far.
    while (crosses(textBox(text))) {
        text.y += text.size * 1.3;
    }
    texts.push_back(textBox(text));
    scene.add(group, std::move(text));
}
