/*
 * Tests turning locale time patterns into LocaleTimeSettings: the clock, the hour's leading zero,
 * the separator, the AM/PM position and designators. It also builds a time format from those
 * settings, reads the real C locale, and takes the current time of day under set time zones. A
 * setting the pattern does not settle is expected empty, written Unread in the table.
 */
#include "platform/LocaleTime.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// timeFormat and ampmFormat are the two strftime-style patterns given to the parser; the optional
// fields are the settings expected back.
struct FormatCase {
    const char* name;
    const char* timeFormat;
    const char* ampmFormat;
    std::optional<bool> twentyFourHourClock;
    std::optional<bool> hourLeadingZero;
    std::optional<std::string> separator;
    std::optional<bool> designatorFirst;
};

// Names the empty value so table rows read as "not settled by this pattern".
constexpr std::nullopt_t Unread = std::nullopt;

class LocaleFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(LocaleFormatTest, GivesTheSettingsTheNamingRulesNeed) {
    const FormatCase& c = GetParam();
    // The designators are passed as "AM" and "PM", so every row must give them back unchanged.
    const LocaleTimeSettings settings =
        parseLocaleTimeFormat(c.timeFormat, c.ampmFormat, "AM", "PM");
    EXPECT_EQ(settings.twentyFourHourClock, c.twentyFourHourClock);
    EXPECT_EQ(settings.hourLeadingZero, c.hourLeadingZero);
    EXPECT_EQ(settings.separator, c.separator);
    EXPECT_EQ(settings.designatorFirst, c.designatorFirst);
    EXPECT_EQ(settings.amDesignator, "AM");
    EXPECT_EQ(settings.pmDesignator, "PM");
}

const char* const Ampm = "%I:%M:%S %p";

// %r is expanded through ampmFormat, so en_US takes a 12-hour clock with a leading zero from %I,
// and %l drops the zero. The glibc flags %-I and %_H drop it too. Seconds written before minutes
// leave the separator unread. A pattern with no hour, or one naming itself through %X or %r,
// settles nothing. %%H is a literal percent sign, not an hour.
INSTANTIATE_TEST_SUITE_P(
    Table, LocaleFormatTest,
    testing::Values(FormatCase{"C", "%H:%M:%S", Ampm, true, true, ":", false},
                    FormatCase{"en_US", "%r", Ampm, false, true, ":", false},
                    FormatCase{"en_US_noZero", "%r", "%l:%M:%S %p", false, false, ":", false},
                    FormatCase{"glibcNoPadFlag", "%-I:%M:%S %p", Ampm, false, false, ":", false},
                    FormatCase{"glibcSpacePadFlag", "%_H:%M:%S", Ampm, true, false, ":", false},
                    FormatCase{"zeroPaddedK", "%0k:%M:%S", Ampm, true, true, ":", false},
                    FormatCase{"fi_FI", "%H.%M.%S", Ampm, true, true, ".", false},
                    FormatCase{"spacePaddedHour", "%k.%M.%S", Ampm, true, false, ".", false},
                    FormatCase{"composites", "%T", Ampm, true, true, ":", false},
                    FormatCase{"shortComposite", "%R", Ampm, true, true, ":", false},
                    FormatCase{"ko_KR", "%p %I:%M:%S", Ampm, false, true, ":", true},
                    FormatCase{"designatorViaR", "%r", "%p %l:%M:%S", false, false, ":", true},
                    FormatCase{"ko_KR_words", "%H시 %M분 %S초", Ampm, true, true, "시 ", false},
                    FormatCase{"letterSeparator", "%Hh%Mm%Ss", Ampm, true, true, "h", false},
                    FormatCase{"noSeparator", "%H%M%S", Ampm, true, true, "", false},
                    FormatCase{"alternativeDigits", "%OH:%OM:%OS", Ampm, true, true, ":", false},
                    FormatCase{"width", "%2H:%M:%S", Ampm, true, true, ":", false},
                    FormatCase{"secondsBeforeMinutes", "%H:%S:%M", Ampm, true, true, Unread, false},
                    FormatCase{"noHour", "%M:%S", Ampm, Unread, Unread, Unread, Unread},
                    FormatCase{"empty", "", Ampm, Unread, Unread, Unread, Unread},
                    FormatCase{"selfReference", "%X", Ampm, Unread, Unread, Unread, Unread},
                    FormatCase{"ampmSelfReference", "%r", "%r", Unread, Unread, Unread, Unread},
                    FormatCase{"percentLiteral", "%%H %H:%M", Ampm, true, true, ":", false}),
    [](const testing::TestParamInfo<FormatCase>& param) { return std::string(param.param.name); });

TEST(LocaleTime, DesignatorsAreTakenAsTheLocaleWritesThem) {
    // Empty designators stay empty instead of falling back to the given ones.
    const LocaleTimeSettings empty = parseLocaleTimeFormat("%H:%M:%S", "", "", "");
    EXPECT_EQ(empty.amDesignator, "");
    EXPECT_EQ(empty.pmDesignator, "");

    // %P writes the designators in lower case, so the given "AM" and "PM" come back as "am" and
    // "pm".
    const LocaleTimeSettings lower = parseLocaleTimeFormat("%I:%M:%S %P", "", "AM", "PM");
    EXPECT_EQ(lower.amDesignator, "am");
    EXPECT_EQ(lower.pmDesignator, "pm");
}

// The naming rules fall back to ":" when the separator is longer than one character.
TEST(LocaleTime, MultiCharacterSeparatorFallsBackInTheName) {
    const TimeFormat format =
        composeTimeFormat(parseLocaleTimeFormat("%H시 %M분 %S초", Ampm, "오전", "오후"));
    // The hours come from %H, so hour 9 keeps its leading zero.
    EXPECT_EQ(formatTimeOfDay(format, {9, 4, 5}), "09:04:05");
}

class RealLocaleTest : public testing::TestWithParam<const char*> {
protected:
    // Resets LC_TIME so a locale set by one case does not reach later tests.
    void TearDown() override { std::setlocale(LC_TIME, "C"); }
};

TEST_P(RealLocaleTest, ReadsTheTwentyFourHourClockOfTheCLocale) {
    // setlocale returns null for a locale that is not installed, and the case is skipped.
    if (std::setlocale(LC_TIME, GetParam()) == nullptr) {
        GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    const LocaleTimeSettings settings = readLocaleTimeSettings();
    EXPECT_EQ(settings.twentyFourHourClock, true);
    EXPECT_EQ(settings.hourLeadingZero, true);
    EXPECT_EQ(settings.separator, ":");
    EXPECT_EQ(settings.amDesignator, "AM");
    EXPECT_EQ(settings.pmDesignator, "PM");
    EXPECT_EQ(formatTimeOfDay(composeTimeFormat(settings), {9, 4, 5}), "09:04:05");
}

INSTANTIATE_TEST_SUITE_P(Installed, RealLocaleTest, testing::Values("C", "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // A dot is not allowed in a test name, so the second case is named
                             // C_UTF8.
                             return param.index == 0 ? std::string("C") : std::string("C_UTF8");
                         });

// Sets TZ for its lifetime and calls tzset so local-time conversion sees the change at once;
// copying is deleted so the old zone is restored only once.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};

// 09:04:05 gives 9·3600 + 4·60 + 5 = 32645.
int secondOfDay(const TimeOfDay& time) {
    return time.hour * 3600 + time.minute * 60 + time.second;
}

TEST(LocaleTime, CurrentTimeOfDayIsTheLocalTime) {
    struct Zone {
        const char* tz;
        int offsetSeconds;
    };
    // In a POSIX TZ string a negative offset lies east of UTC, so "ABC-3:30" is UTC plus 3:30, or
    // 12600 seconds; neither zone has daylight saving time.
    for (const Zone zone : {Zone{"UTC0", 0}, Zone{"ABC-3:30", 3 * 3600 + 1800}}) {
        const TimeZone set(zone.tz);
        // The call is bracketed by two readings of the clock, so a second ticking over between
        // them still matches one of the two.
        const std::time_t before = std::time(nullptr);
        const int seconds = secondOfDay(currentTimeOfDay());
        const std::time_t after = std::time(nullptr);
        const auto local = [&](std::time_t t) {
            // Seconds since the epoch plus the fixed offset, taken modulo 86400, give the second
            // of the local day.
            return static_cast<int>((t + zone.offsetSeconds) % 86400);
        };
        EXPECT_TRUE(seconds == local(before) || seconds == local(after))
            << zone.tz << ": " << seconds << " not " << local(before);
    }
}

} // namespace
