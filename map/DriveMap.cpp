#include "DriveMap.h"

#include "MapLayout.h"
#include "MapMarks.h"
#include "MapPalette.h"
#include "MapSpeeds.h"
#include "SvgBuilder.h"
#include "results/QuickTexts.h"
#include "util/SizeText.h"

#include <algorithm>

namespace {

using namespace MapLayout;

struct LegendItem {
    std::string colour;
    std::string label;
    bool line = false;
};

std::int64_t spaceOf(const MapSubject& subject, const RecordedPlaces& places) {
    std::int64_t space = subject.spaceBytes;
    for (const FileRecord& file : places.files) {
        space = std::max(space, file.offset + file.bytes);
    }
    return std::max<std::int64_t>(space, 1);
}

// Where a heading too long for one line is broken: after the last ", " that fits, or else
// after the last ": " that fits; npos when it fits.
std::size_t headingBreak(const std::string& heading) {
    // Bold 14 px sans serif: about 8.6 px a character, on the width less the margins.
    const auto fits = static_cast<std::size_t>((Width - 32) / 8.6);
    if (heading.size() <= fits) {
        return std::string::npos;
    }
    for (const char* separator : {", ", ": "}) {
        if (const std::size_t at = heading.rfind(separator, fits); at != std::string::npos) {
            return at + 2;
        }
    }
    return fits;
}

void drawTitle(SvgBuilder& svg, const MapPalette& palette, const std::string& heading,
               const std::string& subtitle) {
    const std::size_t cut = headingBreak(heading);
    svg.open(
        "g",
        {{"id", "heading"}, {"font-size", "14"}, {"font-weight", "bold"}, {"fill", palette.ink}});
    svg.text({{"x", "16"}, {"y", svgNumber(HeadingTop)}}, heading.substr(0, cut));
    if (cut != std::string::npos) {
        svg.text({{"x", "16"}, {"y", svgNumber(HeadingTop + HeadingLineHeight)}},
                 heading.substr(cut));
    }
    svg.close("g");
    svg.text(
        {{"x", "16"}, {"y", svgNumber(SubtitleTop)}, {"font-size", "11"}, {"fill", palette.ink}},
        subtitle);
}

// A vertical line across the map at x with its label beside the top.
void drawMarkLine(SvgBuilder& svg, const MapPalette& palette, std::string_view id, double x,
                  const std::string& label, bool dashed) {
    svg.add("line", {{"id", std::string(id)},
                     {"x1", svgNumber(x)},
                     {"y1", svgNumber(WriteTop - 2)},
                     {"x2", svgNumber(x)},
                     {"y2", svgNumber(AxisY)},
                     {"stroke", palette.capacity},
                     {"stroke-width", "2"},
                     {"stroke-dasharray", dashed ? "6,4" : "none"}});
    const bool left = x > PlotLeft + PlotWidth * 0.75;
    svg.text({{"x", svgNumber(left ? x - 5 : x + 5)},
              {"y", svgNumber(WriteTop + 12)},
              {"font-size", "11"},
              {"text-anchor", left ? "end" : "start"},
              {"fill", palette.capacity}},
             label);
}

void drawLegend(SvgBuilder& svg, const MapPalette& palette, const std::vector<LegendItem>& items) {
    double x = PlotLeft;
    double y = LegendTop;
    svg.open("g", {{"font-size", "11"}, {"fill", palette.ink}});
    for (const LegendItem& item : items) {
        const double width = 22 + 6.2 * static_cast<double>(item.label.size()) + 18;
        if (x + width > PlotRight) {
            x = PlotLeft;
            y += 20;
        }
        if (item.line) {
            svg.add("line", {{"x1", svgNumber(x)},
                             {"y1", svgNumber(y + 6)},
                             {"x2", svgNumber(x + 16)},
                             {"y2", svgNumber(y + 6)},
                             {"stroke", item.colour},
                             {"stroke-width", "2"}});
        } else {
            svg.add("rect", {{"x", svgNumber(x)},
                             {"y", svgNumber(y)},
                             {"width", "16"},
                             {"height", "12"},
                             {"fill", item.colour}});
        }
        svg.text({{"x", svgNumber(x + 22)}, {"y", svgNumber(y + 10)}}, item.label);
        x += width;
    }
    svg.close("g");
}

// A run that fills the drive: speeds per zone, failed blocks, the capacity test's real capacity.
void drawFill(SvgBuilder& svg, const MapSubject& subject, const MapPalette& palette,
              const RecordedPlaces& places, bool capacity) {
    const MapScale scale{spaceOf(subject, places)};
    std::string subtitle = "From the first test file's start to the end of the free space, " +
                           sizeText(scale.spaceBytes);
    if (places.zoneBytes > 0) {
        subtitle += "; speed per zone of " + sizeText(places.zoneBytes);
    }
    if (subject.result == nullptr) {
        subtitle += "; the run goes on";
    }
    drawTitle(svg, palette, subject.heading, subtitle);
    const auto columns = static_cast<std::size_t>(PlotWidth);
    drawByteAxis(svg, scale, palette);
    drawSpeedPanel(svg, scale, palette, speedBars(places, false, columns), WriteTop, "Write speed",
                   palette.write, "write-speed");
    drawSpeedPanel(svg, scale, palette, speedBars(places, true, columns), ReadTop,
                   "Read-back speed", palette.read, "read-speed");
    const std::vector<const MarkKind*> rows = markRows(capacity);
    drawFailures(svg, scale, palette, places.files, rows);
    std::vector<LegendItem> legend = {{palette.write, "write speed"},
                                      {palette.read, "read-back speed"}};
    for (const MarkKind* kind : rows) {
        legend.push_back({palette.*kind->colour, std::string(kind->label)});
    }
    if (capacity && subject.result != nullptr) {
        const CapacityFigures& figures = subject.result->capacity;
        if (figures.readBackDone && figures.overwrittenFound && figures.usedBefore >= 0) {
            drawMarkLine(svg, palette, "real-capacity", scale.x(figures.goodBytes),
                         "real capacity " + sizeText(figures.goodBytes + figures.usedBefore),
                         false);
            legend.push_back({palette.capacity, "real capacity: data beyond it is lost", true});
        }
    }
    drawLegend(svg, palette, legend);
}

// Each sample of the quick check at its place, in a row for those that held and one for those
// that were lost.
void drawSamples(SvgBuilder& svg, const MapScale& scale, const MapPalette& palette,
                 const std::vector<QuickResult::Place>& places) {
    const double rowHeight = (FailuresBottom - FailuresTop) / 2;
    svg.text({{"x", svgNumber(PlotLeft)},
              {"y", svgNumber(FailuresTop - 6)},
              {"font-size", "12"},
              {"fill", palette.ink}},
             "Samples");
    for (const bool held : {true, false}) {
        std::vector<MarkSpan> spans;
        for (const QuickResult::Place& place : places) {
            if (place.held == held) {
                spans.push_back({scale.x(place.position), scale.x(place.position)});
            }
        }
        const double top = FailuresTop + (held ? 0 : rowHeight);
        drawRowFrame(svg, palette, held ? "held" : "lost", top + 1, rowHeight - 2);
        svg.open("g", {{"id", held ? "samples-held" : "samples-lost"},
                       {"fill", held ? palette.held : palette.ioError}});
        drawMarkRow(svg, std::move(spans), top + 1, rowHeight - 2);
        svg.close("g");
    }
}

// The quick check writes samples, not the space: the usable-capacity bounds over the drive's
// claimed size.
void drawQuick(SvgBuilder& svg, const MapSubject& subject, const MapPalette& palette) {
    const QuickFindings* findings = subject.result ? &subject.result->quick : nullptr;
    const std::int64_t claimed =
        findings && findings->claimedBytes > 0 ? findings->claimedBytes : subject.spaceBytes;
    const MapScale scale{std::max<std::int64_t>(claimed, 1)};
    drawTitle(svg, palette, subject.heading,
              "Quick check over the drive's claimed size, " + sizeText(scale.spaceBytes) +
                  ": samples, not every block, so no speed per zone");
    drawByteAxis(svg, scale, palette);
    std::vector<LegendItem> legend;
    if (findings != nullptr && !findings->result.places.empty()) {
        drawSamples(svg, scale, palette, findings->result.places);
        legend.push_back({palette.held, "sample held"});
        legend.push_back({palette.ioError, "sample lost"});
    }
    if (findings != nullptr && findings->result.samples > 0) {
        const CapacityBounds bounds = capacityBounds(*findings);
        svg.add("rect", {{"x", svgNumber(PlotLeft)},
                         {"y", svgNumber(WriteTop)},
                         {"width", svgNumber(scale.x(bounds.low) - PlotLeft)},
                         {"height", svgNumber(FailuresTop - 20 - WriteTop)},
                         {"fill", palette.held},
                         {"fill-opacity", "0.25"}});
        legend.push_back({palette.held, "usable, as the samples show"});
        drawMarkLine(svg, palette, "usable-low", scale.x(bounds.low),
                     "usable at least " + sizeText(bounds.low), false);
        if (bounds.high) {
            drawMarkLine(svg, palette, "usable-high", scale.x(*bounds.high),
                         "usable at most " + sizeText(*bounds.high), true);
            legend.push_back({palette.capacity, "usable-capacity bounds", true});
        }
    }
    drawLegend(svg, palette, legend);
}

} // namespace

std::string driveMapSvg(const MapSubject& subject, MapTheme theme) {
    const MapPalette palette = paletteOf(theme);
    const RecordedPlaces places = subject.recorder ? subject.recorder->places() : RecordedPlaces{};
    const RunKind kind = subject.result ? subject.result->kind : subject.kind;
    SvgBuilder svg(Width, Height);
    svg.add(
        "rect",
        {{"width", svgNumber(Width)}, {"height", svgNumber(Height)}, {"fill", palette.background}});
    svg.open("g", {{"font-family", "sans-serif"}});
    if (kind == RunKind::Quick) {
        drawQuick(svg, subject, palette);
    } else {
        drawFill(svg, subject, palette, places, kind == RunKind::Capacity);
    }
    svg.close("g");
    return svg.finish();
}
