/*
 * Checks that a test file's leaf name follows the locale's time format. composeTimeFormat builds a
 * TimeFormat from LocaleTimeSettings, formatTimeOfDay renders a TimeOfDay with it, and
 * testFileLeafName turns that text into a name ending in .XXX, with colons becoming hyphens and
 * spaces becoming underscores. Each NamingCase pairs a locale and a time with the name expected,
 * and the case's own name labels the generated test. A separate test passes the time text
 * directly, together with a clash number.
 */
#include "engine/TestFileName.h"
#include "util/TimeFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamingCase {
    const char* name;
    LocaleTimeSettings locale;
    TimeOfDay time;
    const char* fileName;
    // Makes gtest print only the case's name when a check fails, rather than the struct's raw
    // bytes.
    friend void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }
};

LocaleTimeSettings english12() {
    // A twelve-hour clock with no leading zero on the hour, a colon as the separator, the
    // designator after the time, and AM and PM as the designators.
    return {false, false, ":", false, "AM", "PM"};
}

// Takes the locale by value, so each case changes only its own copy; a captureless lambda converts
// to the function pointer, which lets a case vary a single field of english12.
LocaleTimeSettings with(LocaleTimeSettings locale, void (*change)(LocaleTimeSettings&)) {
    change(locale);
    return locale;
}

class Naming : public testing::TestWithParam<NamingCase> {};

TEST_P(Naming, ComposesTheLocaleTimeAndReplacesColonsAndSpaces) {
    const TimeFormat format = composeTimeFormat(GetParam().locale);
    // Tests the three steps together, so a case fails whichever step goes wrong.
    EXPECT_EQ(testFileLeafName(formatTimeOfDay(format, GetParam().time)), GetParam().fileName);
}

// Example: 15:04:05 on the twelve-hour clock renders as "3:04:05 PM" and becomes "3-04-05_PM.XXX".
// Hour 0 shows as 12 AM. Dots and slashes pass through unchanged. A separator longer than one
// character falls back to a colon. A default-built locale gives the twelve-hour clock with "pm".
// An unreadable clock means twelve-hour, so 21:04:05 with a leading zero gives "09-04-05_PM". An
// unreadable separator means a colon.
INSTANTIATE_TEST_SUITE_P(
    Locales, Naming,
    testing::Values(
        NamingCase{"TwelveHourAfternoon", english12(), {15, 4, 5}, "3-04-05_PM.XXX"},
        NamingCase{"TwelveHourMidnight", english12(), {0, 0, 9}, "12-00-09_AM.XXX"},
        NamingCase{"TwelveHourNoon", english12(), {12, 30, 0}, "12-30-00_PM.XXX"},
        NamingCase{"TwelveHourMorningLeadingZero",
                   with(english12(), [](LocaleTimeSettings& l) { l.hourLeadingZero = true; }),
                   {9, 4, 5},
                   "09-04-05_AM.XXX"},
        NamingCase{"TwentyFourHourLeadingZero",
                   {true, true, ":", false, "", ""},
                   {9, 4, 5},
                   "09-04-05.XXX"},
        NamingCase{"TwentyFourHourNoLeadingZero",
                   {true, false, ":", false, "", ""},
                   {9, 4, 5},
                   "9-04-05.XXX"},
        NamingCase{"TwentyFourHourEvening",
                   {true, false, ":", false, "", ""},
                   {23, 59, 58},
                   "23-59-58.XXX"},
        NamingCase{"DotSeparator", {true, true, ".", false, "", ""}, {15, 4, 5}, "15.04.05.XXX"},
        NamingCase{"EmptySeparator", {true, true, "", false, "", ""}, {15, 4, 5}, "150405.XXX"},
        NamingCase{"LongSeparatorFallsBackToColon",
                   {true, true, "::", false, "", ""},
                   {15, 4, 5},
                   "15-04-05.XXX"},
        NamingCase{"EmptyDesignatorKeepsTheSpace",
                   with(english12(), [](LocaleTimeSettings& l) { l.pmDesignator = ""; }),
                   {15, 4, 5},
                   "3-04-05_.XXX"},
        NamingCase{"DesignatorFirst",
                   with(english12(), [](LocaleTimeSettings& l) { l.designatorFirst = true; }),
                   {15, 4, 5},
                   "PM_3-04-05.XXX"},
        NamingCase{"OtherCharactersPassThrough",
                   with(english12(), [](LocaleTimeSettings& l) { l.pmDesignator = "p.m./x"; }),
                   {15, 4, 5},
                   "3-04-05_p.m./x.XXX"},
        NamingCase{"UnreadableLocale", {}, {15, 4, 5}, "3-04-05_pm.XXX"},
        NamingCase{"UnreadableClockIsTwelveHour",
                   {std::nullopt, true, ":", false, "AM", "PM"},
                   {21, 4, 5},
                   "09-04-05_PM.XXX"},
        NamingCase{"UnreadableSeparatorIsColon",
                   {true, true, std::nullopt, false, "", ""},
                   {21, 4, 5},
                   "21-04-05.XXX"}),
    [](const testing::TestParamInfo<NamingCase>& param) { return param.param.name; });

// The clash number is appended after an underscore and before the extension: "3:04:05 PM" with
// clash number 2 gives "3-04-05_PM_2.XXX". In "15.04.05" the dots are kept.
TEST(Naming, ClashNumberStandsBeforeTheExtension) {
    EXPECT_EQ(testFileLeafName("3:04:05 PM", 2), "3-04-05_PM_2.XXX");
    EXPECT_EQ(testFileLeafName("15.04.05", 17), "15.04.05_17.XXX");
}

} // namespace
