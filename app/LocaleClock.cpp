/*
 * Composes the locale's time format only on reread, so each timeText call just formats the current
 * time.
 */
#include "LocaleClock.h"

#include "platform/LocaleTime.h"

void LocaleClock::reread() {
    format_ = composeTimeFormat(readUserLocaleTimeSettings());
}

std::string LocaleClock::timeText() const {
    return formatTimeOfDay(format_, currentTimeOfDay());
}
