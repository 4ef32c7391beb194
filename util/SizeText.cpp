#include "SizeText.h"

#include "IntToStrWithCommas.h"

#include <cstdio>

namespace {

constexpr std::int64_t MB = 1000 * 1000;
constexpr std::int64_t GB = 1000 * MB;

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string sizeText(std::int64_t bytes) {
    if (bytes < MB) {
        return IntToStrWithCommas(bytes) + " bytes";
    }
    const auto value = static_cast<double>(bytes);
    return bytes < GB ? formatted("%.1f MB", value / MB) : formatted("%.2f GB", value / GB);
}
