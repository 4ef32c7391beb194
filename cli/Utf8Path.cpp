/*
 * Converts between UTF-8 text and paths by copying the bytes through std::u8string, unchanged in
 * both directions.
 */
#include "Utf8Path.h"

std::filesystem::path pathOfUtf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

std::string utf8OfPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}
