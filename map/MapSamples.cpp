/*
 * Draws the quick check's samples in the failure strip as two rows, held above lost. Each run of
 * neighbouring samples of one kind becomes a single rect.
 */
#include "MapSamples.h"

#include "MapMarks.h"
#include "engine/SampleSpace.h"

#include <algorithm>

using namespace MapLayout;

std::vector<SampleRun> sampleRuns(std::vector<QuickResult::Place> places) {
    std::sort(places.begin(), places.end(),
              [](const QuickResult::Place& a, const QuickResult::Place& b) {
                  return a.position < b.position;
              });
    std::vector<SampleRun> runs;
    for (const QuickResult::Place& place : places) {
        const std::int64_t end = place.position + static_cast<std::int64_t>(SampleBytes);
        // Only the previous run in position order can be joined, so a lost sample between two held
        // ones splits them: held at 0, lost at 50 and held at 100 give three runs.
        if (!runs.empty() && runs.back().held == place.held) {
            runs.back().to = std::max(runs.back().to, end);
            ++runs.back().samples;
        } else {
            runs.push_back({place.position, end, place.held, 1});
        }
    }
    return runs;
}

void drawSamples(MapCanvas& canvas, const MapScale& scale,
                 const std::vector<QuickResult::Place>& places) {
    constexpr double NarrowestRun = 1.5;
    // Each row takes half of the 66-unit strip, 33 units, with 1 unit kept clear above and below
    // the row.
    const double rowHeight = (FailuresBottom - FailuresTop) / 2;
    canvas.text({}, {PlotLeft, FailuresTop - 6, "Samples", canvas.palette.ink, 12});
    drawRowFrame(canvas, "held", FailuresTop + 1, rowHeight - 2);
    drawRowFrame(canvas, "lost", FailuresTop + rowHeight + 1, rowHeight - 2);
    for (const SampleRun& run : sampleRuns(places)) {
        const double x = scale.x(run.from);
        const double top = FailuresTop + (run.held ? 0 : rowHeight) + 1;
        canvas.rect(run.held ? "samples-held" : "samples-lost",
                    {x, top, std::max(scale.x(run.to) - x, NarrowestRun), rowHeight - 2,
                     run.held ? canvas.palette.held : canvas.palette.lost});
    }
}
