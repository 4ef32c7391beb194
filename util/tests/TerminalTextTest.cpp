/*
 * Checks terminalSafe on controls, malformed and overlong UTF-8, surrogates and text beyond ASCII.
 * Each case also checks that escaping the result again changes nothing.
 */
#include "util/TerminalText.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

// gtest calls this to print a parameter, so failures name the case and do not dump its control
// bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class TerminalSafeTest : public testing::TestWithParam<Case> {};

TEST_P(TerminalSafeTest, ShowsControlCharactersAsVisibleEscapes) {
    EXPECT_EQ(terminalSafe(GetParam().text), GetParam().shown);
    // Shown text is shown as it is: escaping twice changes nothing.
    EXPECT_EQ(terminalSafe(GetParam().shown), GetParam().shown);
}

// Some literals are split because a \x escape takes every hex digit after it; "\x9b2J" written as
// one literal would read 9b2 as one escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalSafeTest,
    testing::Values(
        Case{"plain", "/media/ann/STICK", "/media/ann/STICK"},
        Case{"colour", "\x1b[31mRED", "\\e[31mRED"}, Case{"title", "\x1b]0;X\a", "\\e]0;X\\a"},
        Case{"clear", "/mnt/\x1b[2J", "/mnt/\\e[2J"},
        Case{"lines", "a\nb\rc\td\be\vf\fg", "a\\nb\\rc\\td\\be\\vf\\fg"},
        Case{"other controls and DEL", std::string("\x01\x1f\x7f\0", 4), "\\x01\\x1f\\x7f\\x00"},
        Case{"C1 CSI as UTF-8",
             "\xc2\x9b"
             "2J",
             "\\xc2\\x9b2J"},
        Case{"lone C1 byte",
             "\x9b"
             "2J",
             "\\x9b2J"},
        Case{"letters beyond ASCII", "Fotos \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
             "Fotos \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        Case{"cut sequence", "ab\xe2\x82", "ab\\xe2\\x82"},
        Case{"overlong", "\xc0\xaf", "\\xc0\\xaf"},
        Case{"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        Case{"backslashes kept", "E:\\Fotos\\", "E:\\Fotos\\"}),
    [](const testing::TestParamInfo<Case>& text) {
        // gtest test names may hold only letters, digits and underscores, so "C1 CSI as UTF-8"
        // becomes "C1_CSI_as_UTF_8".
        std::string name = text.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

} // namespace
