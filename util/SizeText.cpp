/*
 * Writes byte counts for display: grouped bytes below 1,000,000, then MB with one decimal, then GB
 * with two.
 */
#include "SizeText.h"

#include "IntToStrWithCommas.h"

#include <cstdio>

namespace {

constexpr double MB = BytesPerMB;
constexpr double GB = 1000 * MB;

} // namespace

std::string fixedText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string sizeText(std::int64_t bytes) {
    if (bytes < BytesPerMB) {
        return IntToStrWithCommas(bytes) + " bytes";
    }
    // E.g. 64 MiB, 67,108,864 bytes, gives "67.1 MB"; 999,950,000 bytes gives exactly 999.95 MB
    // and so "1.00 GB".
    const auto value = static_cast<double>(bytes);
    // Sizes that would round to "1000.0 MB" are written in GB.
    return value / MB < 999.95 ? fixedText(value / MB, 1) + " MB"
                               : fixedText(value / GB, 2) + " GB";
}
