#include "SizeText.h"

#include "IntToStrWithCommas.h"

#include <cstdio>

namespace {

constexpr double MB = 1024.0 * 1024.0;
constexpr double GB = MB * 1024.0;

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string sizeText(std::int64_t bytes) {
    if (bytes < 1024 * 1024) {
        return IntToStrWithCommas(bytes) + " bytes";
    }
    const auto value = static_cast<double>(bytes);
    return value < GB ? formatted("%.1f MB", value / MB) : formatted("%.2f GB", value / GB);
}
