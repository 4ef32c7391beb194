/*
 * Turns recorded zone figures into speed bars and draws them in a panel with a MB/s axis, and
 * draws the byte axis under all panels. Both axes take round tick steps from niceStep and print
 * only the decimals a step needs. Byte-axis labels go through freeText, so crowded ones move down.
 */
#include "MapSpeeds.h"

#include "util/SizeText.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace MapLayout;

// The smallest of 1, 2 and 5 times a power of ten that is at least value.
double niceStep(double value) {
    // For 37.5 the power is 10; 10 and 20 are too small, so the step is 50. 10 * power is reached
    // only when value lies above 5 times power.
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

struct ByteUnit {
    double bytes;
    const char* name;
};

// One unit for all of an axis's labels, as sizes are written elsewhere: MB, or GB from where
// the space would read as 1000 MB.
ByteUnit byteUnitFor(double space) {
    // A space of 999.95 MB or more would read as 1000 MB at one decimal, so GB is used from there.
    if (space >= 999.95 * BytesPerMB) {
        return {1000.0 * BytesPerMB, "GB"};
    }
    return space >= BytesPerMB ? ByteUnit{BytesPerMB, "MB"} : ByteUnit{1, "bytes"};
}

// A tick's label with as many decimals as its step needs.
std::string byteText(double at, double step, ByteUnit unit) {
    const double stepInUnit = step / unit.bytes;
    const int decimals = stepInUnit >= 1 ? 0 : stepInUnit >= 0.1 ? 1 : stepInUnit >= 0.01 ? 2 : 3;
    return fixedText(at / unit.bytes, decimals) + " " + unit.name;
}

} // namespace

std::vector<SpeedBar> speedBars(const RecordedPlaces& places, bool reading, std::size_t most) {
    std::vector<SpeedBar> bars;
    const ShownZones shown = shownZones(places.zones, places.zoneBytes, most);
    for (std::size_t i = 0; i < shown.zones.size(); ++i) {
        const ZoneFigures& zone = shown.zones[i];
        const std::int64_t bytes = reading ? zone.bytesRead : zone.bytesWritten;
        const double seconds = reading ? zone.readSeconds : zone.writeSeconds;
        // Zones with no bytes or no time yet get no bar, which also keeps the division below away
        // from zero.
        if (bytes > 0 && seconds > 0) {
            const auto from = static_cast<std::int64_t>(i) * shown.zoneBytes;
            bars.push_back({from, from + shown.zoneBytes, static_cast<double>(bytes) / seconds});
        }
    }
    return bars;
}

void drawSpeedPanel(MapCanvas& canvas, const MapScale& scale, const std::vector<SpeedBar>& bars,
                    double top, std::string_view title, const std::string& colour,
                    std::string_view id, const std::string& empty) {
    const MapPalette& palette = canvas.palette;
    canvas.text({}, {PlotLeft, top - 6, std::string(title), palette.ink, 12});
    const double bottom = top + PanelHeight;
    double fastest = 0;
    for (const SpeedBar& bar : bars) {
        fastest = std::max(fastest, bar.bytesPerSecond / 1e6);
    }
    // When no bar has a speed, the panel gets a faint frame and the empty message instead of an
    // axis.
    if (fastest <= 0) {
        for (const double y : {top, bottom}) {
            canvas.line({}, {PlotLeft, y, PlotRight, y, palette.faint});
        }
        for (const double x : {PlotLeft, PlotRight}) {
            canvas.line({}, {x, top, x, bottom, palette.faint});
        }
        canvas.text({}, {PlotLeft + PlotWidth / 2, top + PanelHeight / 2, empty, palette.ink, 12,
                         false, TextAnchor::Middle});
        return;
    }
    const double step = niceStep(fastest / 4);
    // For a fastest bar of 150 MB/s, step is niceStep(37.5) = 50 and the ceiling is 150, giving
    // ticks at 0, 50, 100 and 150.
    const double ceiling = std::ceil(fastest / step) * step;
    // Half a step of slack keeps the top tick even when rounding in the repeated sums carries
    // value slightly past ceiling.
    for (double value = 0; value <= ceiling + step / 2; value += step) {
        const double y = bottom - value / ceiling * PanelHeight;
        canvas.line({}, {PlotLeft, y, PlotRight, y, palette.faint});
        // 3.5 is about half of the size-10 ascent less descent, (9.28 - 2.36) / 2, so each label
        // sits centred on its grid line.
        canvas.text({}, {PlotLeft - 6, y + 3.5, speedText(value, step), palette.ink, 10, false,
                         TextAnchor::End});
    }
    canvas.text({}, {PlotLeft - 6, top - 12, "MB/s", palette.ink, 10, false, TextAnchor::End});
    for (const SpeedBar& bar : bars) {
        const double x = scale.x(bar.from);
        const double height = bar.bytesPerSecond / 1e6 / ceiling * PanelHeight;
        // A bar is at least 0.5 wide, so a narrow zone still shows.
        canvas.rect(id, {x, bottom - height, std::max(scale.x(bar.to) - x, 0.5), height, colour});
    }
}

void drawByteAxis(MapCanvas& canvas, const MapScale& scale, bool known) {
    const MapPalette& palette = canvas.palette;
    canvas.line({}, {PlotLeft, AxisY, PlotRight, AxisY, palette.ink});
    if (!known) {
        return;
    }
    const double space = static_cast<double>(scale.spaceBytes);
    // This gives about eight steps: a space of 64e9 bytes gives niceStep(8e9) = 1e10, which puts
    // ticks at 0 through 6e10, seven in all.
    const double step = niceStep(space / 8);
    const ByteUnit unit = byteUnitFor(space);
    for (double at = 0; at <= space; at += step) {
        const double x = scale.x(static_cast<std::int64_t>(at));
        if (at > 0 && at < space) {
            canvas.line({}, {x, WriteTop, x, AxisY, palette.faint});
        }
        canvas.freeText({}, {x, AxisY + 14, byteText(at, step, unit), palette.ink, 10, false,
                             TextAnchor::Middle});
    }
}
