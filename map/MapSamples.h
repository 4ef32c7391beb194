#pragma once

#include "MapCanvas.h"
#include "MapLayout.h"
#include "engine/QuickCheck.h"

#include <vector>

// One mark for each run of neighbouring samples of one kind: from the first one's place to the
// end of the last one's, at least a pixel and a half wide.
struct SampleRun {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool held = false;
    std::size_t samples = 0;
};

// The samples by place, neighbours of one kind taken together.
std::vector<SampleRun> sampleRuns(std::vector<QuickResult::Place> places);

// Each run of samples at its place, in a row for those that held and one for those that were
// lost: groups "samples-held" and "samples-lost".
void drawSamples(MapCanvas& canvas, const MapScale& scale,
                 const std::vector<QuickResult::Place>& places);
