/*
 * Checks the terminal helpers against a real pseudo-terminal and a pipe. It covers isTerminal,
 * terminalColumns reading a width set on the master side, sameTarget telling a duplicated
 * descriptor from another one, and writeAll reporting a pipe with no reader as a failure.
 */
#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair, closed at the end.
struct PseudoTerminal {
    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The slave can be opened only after grantpt and unlockpt succeed. On any failure slave
        // stays -1, and the first test stops at its assertion.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        }
    }
    ~PseudoTerminal() {
        ::close(slave);
        ::close(master);
    }
    int master = -1;
    int slave = -1;
};

TEST(Terminal, TellsATerminalFromAPipeAndReadsItsWidth) {
    PseudoTerminal terminal;
    ASSERT_GE(terminal.slave, 0) << "no pseudo-terminal";
    winsize size{};
    size.ws_col = 93;
    size.ws_row = 20;
    ASSERT_EQ(::ioctl(terminal.master, TIOCSWINSZ, &size), 0);
    EXPECT_TRUE(isTerminal(terminal.slave));
    EXPECT_EQ(terminalColumns(terminal.slave), 93);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_FALSE(isTerminal(ends[1]));
    EXPECT_EQ(terminalColumns(ends[1]), 0);
    EXPECT_FALSE(sameTarget(ends[1], terminal.slave));
    const int again = ::dup(terminal.slave);
    EXPECT_TRUE(sameTarget(again, terminal.slave));
    ::close(again);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(Terminal, WriteAllDeliversEverythingOrSaysItCouldNot) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_TRUE(writeAll(ends[1], "progress"));
    char buffer[16] = {};
    EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "progress");
    ::close(ends[0]);
    // With SIGPIPE ignored, writing to a pipe whose read end is closed fails with EPIPE instead of
    // killing the test process, so writeAll can return false.
    std::signal(SIGPIPE, SIG_IGN); // as the programs do
    EXPECT_FALSE(writeAll(ends[1], "no reader"));
    ::close(ends[1]);
}

} // namespace
