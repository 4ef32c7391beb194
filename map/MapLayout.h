#pragma once

#include <algorithm>
#include <cstdint>

// Where the map's parts lie, in the picture's units, and how a byte offset maps to x.
namespace MapLayout {

constexpr double Width = 1000;
constexpr double Height = 580;
// No text comes nearer the picture's sides than this.
constexpr double SideMargin = 8;
constexpr double PlotLeft = 80;
constexpr double PlotRight = 980;
constexpr double PlotWidth = PlotRight - PlotLeft;
constexpr double HeadingTop = 20;
constexpr double HeadingLineHeight = 18;
constexpr double SubtitleTop = 58;
constexpr double WriteTop = 84;
constexpr double ReadTop = 256;
constexpr double PanelHeight = 140;
constexpr double FailuresTop = 428;
constexpr double FailureRowHeight = 11;
constexpr int FailureRows = 6;
constexpr double FailuresBottom = FailuresTop + FailureRows * FailureRowHeight;
constexpr double AxisY = FailuresBottom + 4;
constexpr double LegendTop = 530;

} // namespace MapLayout

// Byte offsets from the first test file's start to x, over [0, spaceBytes).
struct MapScale {
    std::int64_t spaceBytes = 1;

    double x(std::int64_t offset) const {
        const double share = static_cast<double>(offset) / static_cast<double>(spaceBytes);
        return MapLayout::PlotLeft + MapLayout::PlotWidth * std::clamp(share, 0.0, 1.0);
    }
    // The offset that x stands for.
    double offsetAt(double x) const {
        return (x - MapLayout::PlotLeft) / MapLayout::PlotWidth * static_cast<double>(spaceBytes);
    }
};
