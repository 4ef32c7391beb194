#pragma once

#include "DriveMap.h"

#include <string>

// The map's colours for a theme: each readable on that theme's background.
struct MapPalette {
    std::string background;
    std::string ink;   // text and axes
    std::string faint; // grid lines and empty bands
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
};

MapPalette paletteOf(MapTheme theme);
