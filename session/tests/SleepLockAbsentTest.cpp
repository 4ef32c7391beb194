#include "platform/SleepInhibitor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Where no login manager answers, the lock says why the machine may sleep, at once. The bus
// library reads the bus's address once, so this runs in a program of its own.
TEST(SleepInhibitor, WithoutALoginManagerTheLockSaysWhyNot) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    const SleepInhibitor lock("Orvalin tests nothing");
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.whyNot(), "");
}

} // namespace
