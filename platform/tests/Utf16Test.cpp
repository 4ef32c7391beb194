/*
 * Converts names between UTF-8 and UTF-16 in both directions. The cases cover ASCII, Latin,
 * Cyrillic and CJK letters, a character outside the basic plane that takes a surrogate pair in
 * UTF-16, and empty text. Invalid input in each direction must turn into U+FFFD without losing the
 * characters that follow it.
 */
#include "platform/windows/portable/Utf16.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

class Utf16RoundTrip : public testing::TestWithParam<TextCase> {};

// Labels and folders with letters beyond ASCII reach Windows and come back unchanged.
TEST_P(Utf16RoundTrip, ConvertsBothWays) {
    EXPECT_EQ(utf16FromUtf8(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(utf8FromUtf16(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf16RoundTrip,
                         testing::Values(TextCase{"ascii", "E:\\14-03-27.XXX", u"E:\\14-03-27.XXX"},
                                         TextCase{"latin", "Sauvegarde été", u"Sauvegarde été"},
                                         TextCase{"cyrillic", "ФЛЕШКА", u"ФЛЕШКА"},
                                         TextCase{"cjk", "写真フォルダ", u"写真フォルダ"},
                                         TextCase{"beyond the basic plane", "Stick 🎵", u"Stick 🎵"},
                                         TextCase{"empty", "", u""}),
                         [](const testing::TestParamInfo<TextCase>& param) {
                             // gtest parameter names may hold only letters, digits and
                             // underscores, so the spaces in each case's description become
                             // underscores.
                             std::string name = param.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

struct BrokenCase {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

// A name that is not valid UTF-8 still reaches Windows, its broken bytes shown as U+FFFD, and
// nothing after them is lost.
TEST(Utf16, BrokenUtf8BecomesReplacementCharacters) {
    // Each malformed sequence, whether one byte or three, is expected to become a single U+FFFD,
    // with the following 'z' kept.
    for (const BrokenCase& broken :
         {BrokenCase{"a lone continuation byte", "a\x80z", u"a\uFFFDz"},
          BrokenCase{"a sequence cut short", "a\xC3z", u"a\uFFFDz"},
          BrokenCase{"an overlong slash", "a\xC0\xAFz", u"a\uFFFDz"},
          BrokenCase{"an encoded surrogate", "a\xED\xA0\x80z", u"a\uFFFDz"}}) {
        EXPECT_EQ(utf16FromUtf8(broken.utf8), broken.utf16) << broken.what;
    }
}

TEST(Utf16, UnpairedSurrogatesBecomeReplacementCharacters) {
    // 0xD83C is a high surrogate followed by a non-surrogate, and 0xDFB5 is a low surrogate with
    // no high one before it. Each becomes U+FFFD while 'a' and 'z' pass through unchanged.
    const std::u16string lone{u'a', static_cast<char16_t>(0xD83C), u'z',
                              static_cast<char16_t>(0xDFB5)};
    EXPECT_EQ(utf8FromUtf16(lone), "a\uFFFDz\uFFFD");
}

} // namespace
