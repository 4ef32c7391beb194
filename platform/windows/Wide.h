#pragma once

#include "platform/windows/portable/Utf16.h"

#include <string>
#include <string_view>

// UTF-8 text for a Win32 call that takes UTF-16, and back.
inline std::wstring wide(std::string_view text) {
    const std::u16string utf16 = utf16FromUtf8(text);
    return {utf16.begin(), utf16.end()};
}

inline std::string narrow(std::wstring_view text) {
    return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}
