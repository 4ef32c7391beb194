/*
 * Gives each theme's colours as one aggregate, listed in the order MapPalette declares its fields,
 * from background and ink through to usable.
 */
#include "MapPalette.h"

MapPalette paletteOf(MapTheme theme) {
    if (theme == MapTheme::Dark) {
        return {"#202124", "#e8eaed", "#5f6368", "#36383c", "#8ab4f8", "#81c995",
                "#f28b82", "#fdd663", "#c58af9", "#ff8bcb", "#fcad70", "#78d9ec",
                "#e6ee9c", "#a8dab5", "#ff5f52", "#1e3a28"};
    }
    return {"#ffffff", "#202124", "#dadce0", "#f2f3f4", "#1a73e8", "#188038", "#d93025", "#e37400",
            "#9334e6", "#d01884", "#8d4b00", "#007b83", "#827717", "#5bb974", "#a50e0e", "#ceead6"};
}
