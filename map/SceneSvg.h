#pragma once

#include "MapScene.h"

#include <string>

// The scene as SVG text in the subset SVG Tiny 1.2 renderers draw: each group of neighbouring
// shapes that share a group name is a <g> with that id.
std::string sceneSvg(const MapScene& scene);
