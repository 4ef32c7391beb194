#pragma once

#include <string_view>

// The one font the map is drawn in, shipped with the programs that draw it, so that text can be
// laid out here by the font's own metrics, without a font system.
namespace MapFont {

constexpr const char* Family = "DejaVu Sans";
// Above and below the baseline, per pixel of size.
constexpr double Ascent = 0.928;
constexpr double Descent = 0.236;

} // namespace MapFont

// How wide text (UTF-8) is at size in the map font, bold or not, kerning aside. A character the
// font lacks counts as the font's widest.
double textWidth(std::string_view text, double size, bool bold);
