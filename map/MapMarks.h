#pragma once

#include "MapCanvas.h"
#include "MapLayout.h"
#include "MapPalette.h"
#include "results/RunRecorder.h"

#include <string>
#include <string_view>
#include <vector>

// A kind of failed block as the map tells them apart.
struct MarkKind {
    std::string_view id;    // of its group of marks: "failures-" and this
    std::string_view label; // in the legend and beside its row
    std::string MapPalette::*colour;
};

// A mark's extent in x.
struct MarkSpan {
    double from = 0;
    double to = 0;
};

// The spans as marks in a row from top down, at least a pixel and a half wide; marks that would
// touch are drawn as one.
void drawMarkRow(MapCanvas& canvas, std::string_view group, const std::string& colour,
                 std::vector<MarkSpan> spans, double top, double height);

// A row's background and its label at the left of the plot.
void drawRowFrame(MapCanvas& canvas, std::string_view label, double top, double height);

// The kind of failed blocks: the capacity test's finding by its name, else an I/O error (a code)
// or a mismatch.
const MarkKind& markKindOf(const FailedBlocks& failed);

// The rows of marks a run of this kind has: the capacity test's findings, then I/O errors and
// mismatches.
std::vector<const MarkKind*> markRows(bool capacity);

// Each failed block as a mark at its place in its kind's row, at least a pixel wide; marks that
// would touch are drawn as one.
void drawFailures(MapCanvas& canvas, const MapScale& scale, const std::vector<FileRecord>& files,
                  const std::vector<const MarkKind*>& rows);
