#pragma once

#include "DriveMap.h"

#include <string>

// The map's colours for a theme: each readable on that theme's background, and each thing the
// map tells apart in a colour of its own.
struct MapPalette {
    std::string background;
    std::string ink;   // text and axes
    std::string faint; // grid lines
    std::string band;  // behind a row of marks
    std::string write;
    std::string read;
    std::string ioError;
    std::string mismatch;
    std::string changed;
    std::string overwritten;
    std::string corrupted;
    std::string unreadable;
    std::string capacity; // the real capacity and the usable bounds
    std::string held;     // a quick-check sample that held
    std::string lost;     // a quick-check sample that was lost
    std::string usable;   // the part of the drive the samples show usable
};

MapPalette paletteOf(MapTheme theme);
