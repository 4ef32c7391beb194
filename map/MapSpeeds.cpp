#include "MapSpeeds.h"

#include "util/SizeText.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace MapLayout;

// The smallest of 1, 2 and 5 times a power of ten that is at least value.
double niceStep(double value) {
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= value) {
            return factor * power;
        }
    }
    return 10 * power;
}

std::string speedText(double mbPerSecond, double step) {
    return fixedText(mbPerSecond, step >= 1 ? 0 : step >= 0.1 ? 1 : 2);
}

} // namespace

std::vector<SpeedBar> speedBars(const RecordedPlaces& places, bool reading, std::size_t most) {
    std::vector<SpeedBar> bars;
    const ShownZones shown = shownZones(places.zones, places.zoneBytes, most);
    for (std::size_t i = 0; i < shown.zones.size(); ++i) {
        const ZoneFigures& zone = shown.zones[i];
        const std::int64_t bytes = reading ? zone.bytesRead : zone.bytesWritten;
        const double seconds = reading ? zone.readSeconds : zone.writeSeconds;
        if (bytes > 0 && seconds > 0) {
            const auto from = static_cast<std::int64_t>(i) * shown.zoneBytes;
            bars.push_back({from, from + shown.zoneBytes, static_cast<double>(bytes) / seconds});
        }
    }
    return bars;
}

void drawSpeedPanel(SvgBuilder& svg, const MapScale& scale, const MapPalette& palette,
                    const std::vector<SpeedBar>& bars, double top, std::string_view title,
                    const std::string& colour, std::string_view id) {
    svg.text({{"x", svgNumber(PlotLeft)},
              {"y", svgNumber(top - 6)},
              {"font-size", "12"},
              {"fill", palette.ink}},
             title);
    const double bottom = top + PanelHeight;
    double fastest = 0;
    for (const SpeedBar& bar : bars) {
        fastest = std::max(fastest, bar.bytesPerSecond / 1e6);
    }
    if (fastest <= 0) {
        svg.add("rect", {{"x", svgNumber(PlotLeft)},
                         {"y", svgNumber(top)},
                         {"width", svgNumber(PlotWidth)},
                         {"height", svgNumber(PanelHeight)},
                         {"fill", "none"},
                         {"stroke", palette.faint}});
        svg.text({{"x", svgNumber(PlotLeft + PlotWidth / 2)},
                  {"y", svgNumber(top + PanelHeight / 2)},
                  {"font-size", "12"},
                  {"text-anchor", "middle"},
                  {"fill", palette.ink}},
                 "nothing measured yet");
        return;
    }
    const double step = niceStep(fastest / 4);
    const double ceiling = std::ceil(fastest / step) * step;
    svg.open("g", {{"stroke", palette.faint}, {"stroke-width", "1"}});
    for (double value = 0; value <= ceiling + step / 2; value += step) {
        const double y = bottom - value / ceiling * PanelHeight;
        svg.add("line", {{"x1", svgNumber(PlotLeft)},
                         {"y1", svgNumber(y)},
                         {"x2", svgNumber(PlotRight)},
                         {"y2", svgNumber(y)}});
    }
    svg.close("g");
    svg.open("g", {{"font-size", "10"}, {"text-anchor", "end"}, {"fill", palette.ink}});
    for (double value = 0; value <= ceiling + step / 2; value += step) {
        const double y = bottom - value / ceiling * PanelHeight;
        svg.text({{"x", svgNumber(PlotLeft - 6)}, {"y", svgNumber(y + 3.5)}},
                 speedText(value, step));
    }
    svg.text({{"x", svgNumber(PlotLeft - 6)}, {"y", svgNumber(top - 6)}}, "MB/s");
    svg.close("g");
    svg.open("g", {{"id", std::string(id)}, {"fill", colour}});
    for (const SpeedBar& bar : bars) {
        const double x = scale.x(bar.from);
        const double height = bar.bytesPerSecond / 1e6 / ceiling * PanelHeight;
        svg.rect(x, bottom - height, std::max(scale.x(bar.to) - x, 0.5), height);
    }
    svg.close("g");
}

void drawByteAxis(SvgBuilder& svg, const MapScale& scale, const MapPalette& palette) {
    const double step = niceStep(static_cast<double>(scale.spaceBytes) / 8);
    svg.open("g", {{"stroke", palette.faint}, {"stroke-width", "1"}});
    for (double at = step; at < static_cast<double>(scale.spaceBytes); at += step) {
        const double x = scale.x(static_cast<std::int64_t>(at));
        svg.add("line", {{"x1", svgNumber(x)},
                         {"y1", svgNumber(WriteTop)},
                         {"x2", svgNumber(x)},
                         {"y2", svgNumber(AxisY)}});
    }
    svg.close("g");
    svg.add("line", {{"x1", svgNumber(PlotLeft)},
                     {"y1", svgNumber(AxisY)},
                     {"x2", svgNumber(PlotRight)},
                     {"y2", svgNumber(AxisY)},
                     {"stroke", palette.ink}});
    svg.open("g", {{"font-size", "10"}, {"text-anchor", "middle"}, {"fill", palette.ink}});
    for (double at = 0; at <= static_cast<double>(scale.spaceBytes); at += step) {
        const auto offset = static_cast<std::int64_t>(at);
        svg.text({{"x", svgNumber(scale.x(offset))}, {"y", svgNumber(AxisY + 14)}},
                 offset == 0 ? "0" : sizeText(offset));
    }
    svg.close("g");
}
