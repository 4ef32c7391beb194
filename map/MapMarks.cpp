/*
 * Sorts failed blocks into the map's kinds and draws them as marks in a strip of rows, one row per
 * kind. markKindOf picks a kind by fault name or error code, markRows chooses which rows a run
 * shows, and drawFailures shares the strip among those rows, framing each one and drawing its
 * marks through drawMarkRow.
 */
#include "MapMarks.h"

#include "engine/RunSettings.h"

#include <algorithm>
#include <array>

namespace {

using namespace MapLayout;

// Row order follows this array. IoError and Mismatch below are taken by index, so those two kinds
// must stay at positions 4 and 5.
const std::array<MarkKind, 6> Kinds = {{
    {"changed", "changed", &MapPalette::changed},
    {"overwritten", "overwritten", &MapPalette::overwritten},
    {"corrupted", "corrupted", &MapPalette::corrupted},
    {"unreadable", "unreadable", &MapPalette::unreadable},
    {"io-error", "I/O error", &MapPalette::ioError},
    {"mismatch", "mismatch", &MapPalette::mismatch},
}};
const MarkKind& IoError = Kinds[4];
const MarkKind& Mismatch = Kinds[5];

constexpr double NarrowestMark = 1.5;

std::vector<MarkSpan> spansOf(const MapScale& scale, const std::vector<FileRecord>& files,
                              const MarkKind& kind) {
    std::vector<MarkSpan> spans;
    for (const FileRecord& file : files) {
        for (const FailedBlocks& failed : file.failures) {
            // Kinds are compared by address, so only elements of Kinds can ever match.
            if (&markKindOf(failed) == &kind) {
                // Block numbers count from the file's start, so the file's offset plus block times
                // BlockBytes places the span within the drive's space.
                const std::int64_t offset = file.offset + failed.block * BlockBytes;
                spans.push_back({scale.x(offset), scale.x(offset + failed.blocks * BlockBytes)});
            }
        }
    }
    return spans;
}

} // namespace

const MarkKind& markKindOf(const FailedBlocks& failed) {
    for (const MarkKind& kind : Kinds) {
        if (!failed.fault.empty() && kind.id == failed.fault) {
            return kind;
        }
    }
    // A fault name that matches no kind falls back on the error code: nonzero means an I/O error,
    // zero a mismatch.
    return failed.code != 0 ? IoError : Mismatch;
}

std::vector<const MarkKind*> markRows(bool capacity) {
    std::vector<const MarkKind*> rows;
    for (const MarkKind& kind : Kinds) {
        if (capacity || &kind == &IoError || &kind == &Mismatch) {
            rows.push_back(&kind);
        }
    }
    return rows;
}

void drawMarkRow(MapCanvas& canvas, std::string_view group, const std::string& colour,
                 std::vector<MarkSpan> spans, double top, double height) {
    for (MarkSpan& span : spans) {
        // Widening comes before the merge so that marks closer than 1.5 units join. [10, 10.2]
        // becomes [10, 11.5] and then absorbs [11, 13], which is drawn as one rect from 10 to 13.
        span.to = std::max(span.to, span.from + NarrowestMark);
    }
    std::sort(spans.begin(), spans.end(),
              [](const MarkSpan& a, const MarkSpan& b) { return a.from < b.from; });
    std::vector<MarkSpan> merged;
    for (const MarkSpan& span : spans) {
        if (!merged.empty() && span.from <= merged.back().to) {
            merged.back().to = std::max(merged.back().to, span.to);
        } else {
            merged.push_back(span);
        }
    }
    for (const MarkSpan& span : merged) {
        canvas.rect(group, {span.from, top, span.to - span.from, height, colour});
    }
}

void drawRowFrame(MapCanvas& canvas, std::string_view label, double top, double height) {
    canvas.rect({}, {PlotLeft, top, PlotWidth, height, canvas.palette.band});
    canvas.text({}, {PlotLeft - 6, top + height / 2 + 3, std::string(label), canvas.palette.ink, 9,
                     false, TextAnchor::End});
}

void drawFailures(MapCanvas& canvas, const MapScale& scale, const std::vector<FileRecord>& files,
                  const std::vector<const MarkKind*>& rows) {
    // The strip's 66 units are shared out among the rows: six rows give 11 each, and the two rows
    // of a run without the capacity test give 33 each.
    const double rowHeight = (FailuresBottom - FailuresTop) / static_cast<double>(rows.size());
    canvas.text({}, {PlotLeft, FailuresTop - 6, "Failed blocks", canvas.palette.ink, 12});
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const MarkKind& kind = *rows[row];
        const double top = FailuresTop + static_cast<double>(row) * rowHeight;
        drawRowFrame(canvas, kind.label, top + 1, rowHeight - 2);
        drawMarkRow(canvas, "failures-" + std::string(kind.id), canvas.palette.*kind.colour,
                    spansOf(scale, files, kind), top + 1, rowHeight - 2);
    }
}
