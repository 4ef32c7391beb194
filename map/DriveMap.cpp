#include "DriveMap.h"

#include "MapCanvas.h"
#include "MapFont.h"
#include "MapLayout.h"
#include "MapMarks.h"
#include "MapPalette.h"
#include "MapSamples.h"
#include "MapSpeeds.h"
#include "SceneSvg.h"
#include "SvgBuilder.h"
#include "TextBreaks.h"
#include "results/QuickTexts.h"
#include "util/SizeText.h"

#include <algorithm>
#include <optional>

namespace {

using namespace MapLayout;

constexpr double HeadingSize = 14;
constexpr double SubtitleSize = 11;
constexpr double LegendSize = 11;
constexpr double LegendRowHeight = 20;

// A legend entry: a swatch in the colour its group is drawn in (as a line where the group is
// one), or a note without a swatch where the group is empty.
struct LegendItem {
    std::string colour;
    std::string label;
    std::string group;
    bool line = false;
};

std::int64_t spaceOf(const MapSubject& subject, const RecordedPlaces& places) {
    std::int64_t space = subject.spaceBytes;
    for (const FileRecord& file : places.files) {
        space = std::max(space, file.offset + file.bytes);
    }
    return std::max<std::int64_t>(space, 1);
}

// The heading's and the subtitle's lines, as wide as the picture lets them be; how far they
// push what lies below them down.
double drawTitle(MapCanvas& canvas, const std::string& heading, const std::string& subtitle) {
    const double width = Width - 2 * 16;
    double y = HeadingTop;
    for (const std::string& line : brokenLines(shownText(heading), width, HeadingSize, true)) {
        canvas.text("heading", {16, y, line, canvas.palette.ink, HeadingSize, true});
        y += HeadingLineHeight;
    }
    y = std::max(y + 2, SubtitleTop);
    const double pushed = y - SubtitleTop;
    for (const std::string& line : brokenLines(subtitle, width, SubtitleSize, false)) {
        canvas.text("subtitle", {16, y, line, canvas.palette.ink, SubtitleSize});
        y += SubtitleSize * 1.3;
    }
    return pushed + std::max(y - SubtitleSize * 1.3 - SubtitleTop - pushed, 0.0);
}

// A vertical line across the map at x with its label beside its top, above the plot where no
// other text is there.
void drawMarkLine(MapCanvas& canvas, std::string_view id, double x, const std::string& label,
                  bool dashed) {
    canvas.line(id, {x, WriteTop - 2, x, AxisY, canvas.palette.capacity, 2, dashed});
    const bool left = x > PlotLeft + PlotWidth * 0.75;
    canvas.freeText(id, {left ? x - 5 : x + 5, WriteTop - 6, label, canvas.palette.capacity, 11,
                         false, left ? TextAnchor::End : TextAnchor::Start});
}

// The legend in rows under the map; how far below its first row its last ends.
double drawLegend(MapCanvas& canvas, const std::vector<LegendItem>& items) {
    double x = PlotLeft;
    double y = LegendTop;
    for (const LegendItem& item : items) {
        const double width =
            (item.group.empty() ? 0 : 22) + textWidth(item.label, LegendSize, false) + 18;
        if (x > PlotLeft && x + width - 18 > Width - SideMargin) {
            x = PlotLeft;
            y += LegendRowHeight;
        }
        const std::string swatch = "legend-" + item.group;
        if (item.group.empty()) {
            x -= 22;
        } else if (item.line) {
            canvas.line(swatch, {x, y + 6, x + 16, y + 6, item.colour, 2});
        } else {
            canvas.rect(swatch, {x, y, 16, 12, item.colour});
        }
        canvas.text("legend", {x + 22, y + 10, item.label, canvas.palette.ink, LegendSize});
        x += width;
    }
    return y - LegendTop;
}

// What the capacity test found the drive to do with data written beyond what it holds.
void addCapacityFinding(MapCanvas& canvas, const MapScale& scale, const CapacityFigures& figures,
                        std::vector<LegendItem>& legend) {
    if (!figures.readBackDone) {
        return;
    }
    if (figures.overwrittenFound && figures.usedBefore >= 0) {
        drawMarkLine(canvas, "real-capacity", scale.x(figures.goodBytes),
                     "real capacity " + sizeText(figures.goodBytes + figures.usedBefore), false);
        legend.push_back({canvas.palette.capacity,
                          "real capacity: data written beyond it overwrote data written before "
                          "it, marked overwritten where it was lost",
                          "real-capacity", true});
    } else if (figures.lostBytes > 0) {
        legend.push_back({{}, "The drive did not keep the data written at the marked places.", {}});
    }
}

// What a speed panel without bars says: once the run has ended, however it ended, that
// nothing was measured, not that it is still to come.
std::string emptyPanelText(const MapSubject& subject, bool reading) {
    if (subject.result == nullptr) {
        return "nothing measured yet";
    }
    return reading ? "nothing read back" : "nothing measured";
}

// A run that fills the drive: speeds per zone, failed blocks, the capacity test's real capacity.
double drawFill(MapCanvas& canvas, const MapSubject& subject, const RecordedPlaces& places,
                bool capacity) {
    const MapScale scale{spaceOf(subject, places)};
    std::string subtitle = "From the first test file's start to the end of the free space, " +
                           sizeText(scale.spaceBytes);
    if (places.zoneBytes > 0) {
        subtitle +=
            "; speed per zone of " + sizeText(shownZones(places.zones, places.zoneBytes).zoneBytes);
    }
    if (subject.result == nullptr) {
        subtitle += "; the run goes on";
    }
    const double pushed = drawTitle(canvas, subject.heading, subtitle);
    canvas.shift = pushed;
    drawByteAxis(canvas, scale, scale.spaceBytes > 1);
    // One bar per zone the report lists, each at most a column of the plot wide.
    static_assert(MostShownZones <= static_cast<std::size_t>(PlotWidth));
    drawSpeedPanel(canvas, scale, speedBars(places, false, MostShownZones), WriteTop, "Write speed",
                   canvas.palette.write, "write-speed", emptyPanelText(subject, false));
    drawSpeedPanel(canvas, scale, speedBars(places, true, MostShownZones), ReadTop,
                   "Read-back speed", canvas.palette.read, "read-speed",
                   emptyPanelText(subject, true));
    const std::vector<const MarkKind*> rows = markRows(capacity);
    drawFailures(canvas, scale, places.files, rows);
    std::vector<LegendItem> legend = {{canvas.palette.write, "write speed", "write-speed"},
                                      {canvas.palette.read, "read-back speed", "read-speed"}};
    for (const MarkKind* kind : rows) {
        legend.push_back({canvas.palette.*kind->colour, std::string(kind->label),
                          "failures-" + std::string(kind->id)});
    }
    if (capacity && subject.result != nullptr) {
        addCapacityFinding(canvas, scale, subject.result->capacity, legend);
    }
    const double legendRows = drawLegend(canvas, legend);
    return pushed + legendRows;
}

// The quick check writes samples, not the space: each sample at its place, and the
// usable-capacity bounds, over the drive's claimed size.
double drawQuick(MapCanvas& canvas, const MapSubject& subject) {
    const QuickFindings* findings = subject.result ? &subject.result->quick : nullptr;
    const std::int64_t claimed =
        findings && findings->claimedBytes > 0 ? findings->claimedBytes : subject.spaceBytes;
    const MapScale scale{std::max<std::int64_t>(claimed, 1)};
    std::string subtitle = "Quick check over the drive's claimed size, " +
                           sizeText(scale.spaceBytes) +
                           ": samples, not every block, so no speed per zone";
    if (findings != nullptr && !findings->deviceOffsets) {
        subtitle += "; samples in the order the file system gave out its space";
    }
    const double pushed = drawTitle(canvas, subject.heading, subtitle);
    canvas.shift = pushed;
    std::vector<LegendItem> legend;
    std::optional<CapacityBounds> bounds;
    if (findings != nullptr && findings->result.samples > 0) {
        bounds = capacityBounds(*findings);
        canvas.rect("usable", {PlotLeft, WriteTop, scale.x(bounds->low) - PlotLeft,
                               FailuresTop - 20 - WriteTop, canvas.palette.usable});
        legend.push_back({canvas.palette.usable, "usable, as the samples show", "usable"});
    }
    drawByteAxis(canvas, scale, scale.spaceBytes > 1);
    if (findings != nullptr && !findings->result.places.empty()) {
        drawSamples(canvas, scale, findings->result.places);
        legend.push_back({canvas.palette.held, "sample held", "samples-held"});
        legend.push_back({canvas.palette.lost, "sample lost", "samples-lost"});
    }
    if (bounds) {
        const bool exact = bounds->high && *bounds->high == bounds->low;
        drawMarkLine(canvas, "usable-low", scale.x(bounds->low),
                     (exact ? "usable " : "usable at least ") + sizeText(bounds->low), false);
        if (bounds->high && !exact) {
            drawMarkLine(canvas, "usable-high", scale.x(*bounds->high),
                         "usable at most " + sizeText(*bounds->high), true);
        }
        legend.push_back({canvas.palette.capacity, "usable-capacity bounds", "usable-low", true});
    }
    const double legendRows = drawLegend(canvas, legend);
    return pushed + legendRows;
}

} // namespace

MapScene driveMapScene(const MapSubject& subject, MapTheme theme) {
    MapCanvas canvas{{Width, Height, {}}, paletteOf(theme), {}};
    const RecordedPlaces places = subject.recorder ? subject.recorder->places() : RecordedPlaces{};
    const RunKind kind = subject.result ? subject.result->kind : subject.kind;
    canvas.rect({}, {0, 0, Width, Height, canvas.palette.background});
    const double grown = kind == RunKind::Quick
                             ? drawQuick(canvas, subject)
                             : drawFill(canvas, subject, places, kind == RunKind::Capacity);
    canvas.scene.height += grown;
    std::get<SceneRect>(canvas.scene.items.front().shape).height = canvas.scene.height;
    return std::move(canvas.scene);
}

std::string driveMapSvg(const MapSubject& subject, MapTheme theme) {
    return sceneSvg(driveMapScene(subject, theme));
}
