#pragma once

#include "MapPalette.h"
#include "MapScene.h"

#include <string_view>
#include <vector>

// A scene being drawn in a theme's colours, which keeps its texts apart: each text's box is
// remembered, and a text placed freely moves down until it crosses none. What is drawn goes
// shift further down than it is given, below a heading of more lines than most.
struct MapCanvas {
    MapScene scene;
    MapPalette palette;
    std::vector<TextBounds> texts;
    double shift = 0;

    void rect(std::string_view group, SceneRect rect);
    void line(std::string_view group, SceneLine line);
    // A text where it is given.
    void text(std::string_view group, SceneText text);
    // A text at the first place from where it is given downwards, a line at a time, where it
    // crosses no other text; moved in from the picture's sides where it would cross them.
    void freeText(std::string_view group, SceneText text);
};
