#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 where Windows takes it. A sequence that is not
// valid in its encoding becomes U+FFFD, so that a broken name still shows.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);
