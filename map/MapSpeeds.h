#pragma once

#include "MapCanvas.h"
#include "MapLayout.h"
#include "MapPalette.h"
#include "results/RunRecorder.h"

#include <cstdint>
#include <string_view>
#include <vector>

// One bar of a speed panel: a stretch of the run's bytes and its speed.
struct SpeedBar {
    std::int64_t from = 0;
    std::int64_t to = 0;
    double bytesPerSecond = 0;
};

// The zones' write or read-back speeds; where there are more zones than most, neighbours are
// merged into one bar. A zone without measured bytes has no bar.
std::vector<SpeedBar> speedBars(const RecordedPlaces& places, bool reading, std::size_t most);

// The bars in a panel from top down, with its title and a speed axis in MB/s; the bars in a
// group with the given id. Without bars the panel says why: empty.
void drawSpeedPanel(MapCanvas& canvas, const MapScale& scale, const std::vector<SpeedBar>& bars,
                    double top, std::string_view title, const std::string& colour,
                    std::string_view id, const std::string& empty);

// The byte axis under the map with grid lines through the panels, each label with its unit;
// without labels while the space is not known.
void drawByteAxis(MapCanvas& canvas, const MapScale& scale, bool known);
