/*
 * Checks the text IoException gives for an error code and how errorMessageText closes a message. A
 * few codes have wording of their own, and any other code reads "I/O error" followed by its
 * number.
 */
#include "engine/IoException.h"

#include <gtest/gtest.h>

namespace {

TEST(IoException, TextFollowsTheCode) {
    // Codes 2 to 5, 100, 101 and 106 have their own text. 112, 1117 and 21 fall back to the
    // numbered form.
    const std::pair<int, const char*> cases[] = {{2, "File not found"},
                                                 {3, "Invalid filename"},
                                                 {4, "Too many open files"},
                                                 {5, "File access denied"},
                                                 {100, "Read beyond end of file"},
                                                 {101, "Disk full"},
                                                 {106, "Invalid numeric input"},
                                                 {112, "I/O error 112"},
                                                 {1117, "I/O error 1117"},
                                                 {21, "I/O error 21"}};
    for (const auto& [code, text] : cases) {
        const IoException error(code);
        // code() returns the number given to the constructor unchanged.
        EXPECT_EQ(error.code(), code);
        EXPECT_STREQ(error.what(), text) << code;
    }
}

TEST(ErrorMessageText, ClosesWithAFullStopWhenTheLastCharacterSortsAfterIt) {
    // '/' is 0x2F, just above '.' at 0x2E, so "a/" gains a stop. '-' and '!' sort below, and '.'
    // is not after itself, so those stay as they are. é ends in byte 0xA9, which counts as above,
    // so bytes compare unsigned. Empty text gets nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"File access denied", "File access denied."},
        {"I/O error 1117", "I/O error 1117."},
        {"a/", "a/."},
        {"Done.", "Done."},
        {"a-", "a-"},
        {"Stop!", "Stop!"},
        {"caf\xC3\xA9", "caf\xC3\xA9."},
        {"", ""}};
    for (const auto& [what, shown] : cases) {
        EXPECT_EQ(errorMessageText(what), shown) << what;
    }
}

} // namespace
