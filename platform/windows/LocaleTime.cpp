#include "platform/LocaleTime.h"

#include "Wide.h"

#include <windows.h>

#include <optional>
#include <string>

namespace {

// One value of the user's locale; nullopt when it cannot be read.
std::optional<std::string> localeValue(LCTYPE type) {
    wchar_t value[128] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, 128) == 0) {
        return std::nullopt;
    }
    return narrow(value);
}

// A "0" or "1" setting; nullopt for anything else.
std::optional<bool> localeFlag(LCTYPE type) {
    const std::optional<std::string> value = localeValue(type);
    if (value == "0" || value == "1") {
        return *value == "1";
    }
    return std::nullopt;
}

} // namespace

// The settings the long time format is composed from are the locale's own: its clock, leading
// zero, separator, designator position and designators.
LocaleTimeSettings readLocaleTimeSettings() {
    LocaleTimeSettings settings;
    settings.twentyFourHourClock = localeFlag(LOCALE_ITIME);
    settings.hourLeadingZero = localeFlag(LOCALE_ITLZERO);
    settings.separator = localeValue(LOCALE_STIME);
    settings.designatorFirst = localeFlag(LOCALE_ITIMEMARKPOSN);
    settings.amDesignator = localeValue(LOCALE_S1159);
    settings.pmDesignator = localeValue(LOCALE_S2359);
    return settings;
}

// Windows reads the user's settings afresh at every call.
LocaleTimeSettings readUserLocaleTimeSettings() {
    return readLocaleTimeSettings();
}

TimeOfDay currentTimeOfDay() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wHour, now.wMinute, now.wSecond};
}
