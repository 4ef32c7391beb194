#pragma once

#include "map/MapScene.h"

class QPainter;

// Paints the scene in its own units (the painter's transform scales it), antialiased, as an SVG
// renderer draws the scene's SVG.
void paintScene(QPainter& painter, const MapScene& scene);
