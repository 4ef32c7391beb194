#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Paths as the program's text, UTF-8, on every system: the standard library converts to and from
// the system's own form (UTF-16 on Windows), so no path meets a code page on the way.
std::filesystem::path pathOfUtf8(std::string_view text);
std::string utf8OfPath(const std::filesystem::path& path);
