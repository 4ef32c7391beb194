// The lock between processes: the holder is named, and one that died holds nothing.
#include "platform/DriveLocks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that takes the lock, says so through a pipe, and waits to be killed.
class LockingChild {
public:
    explicit LockingChild(const std::string& name) {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const DriveClaim claim = lockByName(name);
            const char taken = claim.hold ? 'y' : 'n';
            [[maybe_unused]] const ssize_t written = ::write(fds[1], &taken, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        char taken = 'n';
        taken_ = ::read(fds[0], &taken, 1) == 1 && taken == 'y';
        ::close(fds[0]);
    }
    ~LockingChild() { kill(); }
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;

    // Kills the child the hard way, as a crash would end it: nothing of its own releases the lock.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    pid_t pid() const { return pid_; }
    bool taken() const { return taken_; }

private:
    pid_t pid_ = -1;
    bool taken_ = false;
};

TEST(DriveLocksProcessTest, AnotherProcessHoldingTheDriveIsNamedAndDeadItHoldsNothing) {
    const std::string name = "orvalin-test-process-" + std::to_string(::getpid()) + ".lock";
    LockingChild child(name);
    ASSERT_TRUE(child.taken());
    const DriveClaim refused = lockByName(name);
    EXPECT_FALSE(refused.hold);
    EXPECT_EQ(refused.holder, child.pid());
    child.kill();
    EXPECT_TRUE(lockByName(name).hold);
}

} // namespace
