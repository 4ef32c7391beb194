// orvalin-cli on three volumes throttled to a USB stick's speed: each alone, then all three at
// once with --log-dir, in one invocation. Prints each time, the ratio of the parallel run to the
// slowest single one, and how long Ctrl-C takes to end a parallel run at several moments.
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "testbed/ThrottledVolume.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t VolumeBytes = 64 * MiB;
constexpr std::int64_t WriteBytesPerSecond = 4 * MiB;
constexpr std::int64_t ReadBytesPerSecond = 8 * MiB;
constexpr std::size_t Volumes = 3;

// orvalin-cli started with its output thrown away.
class Cli {
public:
    // The program's path becomes argv[0]. The argv pointers point into args' strings, which live
    // until posix_spawn returns.
    explicit Cli(std::vector<std::string> args) {
        args.insert(args.begin(), ORVALIN_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, both output streams go to /dev/null, so orvalin-cli prints nothing into
        // the bench's table.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // posix_spawn reports failure by its return value rather than errno, so that value is what
        // strerror gets.
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            throw std::runtime_error(std::string("cannot start orvalin-cli: ") +
                                     std::strerror(failed));
        }
    }
    // A child still running, as after an exception, is killed and reaped. wait sets pid_ to -1, so
    // a child already reaped is not signalled again.
    ~Cli() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    void signal(int number) const { ::kill(pid_, number); }
    int wait() {
        int status = 0;
        // Retries waitpid when a signal interrupts it.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        // A child ended by a signal, such as an uncaught SIGINT, yields -1 rather than an exit
        // code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

// Times orvalin-cli from spawn to exit and throws on any other exit code. wait has already cleared
// the pid, so the Cli destructor kills nothing.
double timedRun(const std::vector<std::string>& args, int expectedExit) {
    const auto start = Clock::now();
    Cli cli(args);
    const int code = cli.wait();
    const double seconds = secondsSince(start);
    if (code != expectedExit) {
        throw std::runtime_error("orvalin-cli exited " + std::to_string(code));
    }
    return seconds;
}

// Formats and mounts each volume afresh before listing it, so every parallel run starts on empty
// file systems. The log folder comes first, as --log-dir's value.
std::vector<std::string>
parallelArgs(const std::array<std::unique_ptr<ThrottledVolume>, Volumes>& volumes,
             const std::string& logs) {
    std::vector<std::string> args{"--log-dir", logs};
    for (const auto& volume : volumes) {
        volume->formatAndMount();
        args.push_back(volume->mountPath());
    }
    return args;
}

} // namespace

int main() {
    runAheadOfOrdinaryWork();
    try {
        std::array<std::unique_ptr<ThrottledVolume>, Volumes> volumes;
        for (auto& volume : volumes) {
            volume = std::make_unique<ThrottledVolume>(VolumeBytes, WriteBytesPerSecond,
                                                       ReadBytesPerSecond);
        }
        std::printf("%zu ext4 volumes of %lld MiB, writes %lld MiB/s, reads %lld MiB/s each\n",
                    Volumes, static_cast<long long>(VolumeBytes / MiB),
                    static_cast<long long>(WriteBytesPerSecond / MiB),
                    static_cast<long long>(ReadBytesPerSecond / MiB));
        double slowest = 0;
        // Each volume is formatted just before its solo run, so all three solo times start from
        // the same state.
        for (std::size_t i = 0; i < Volumes; ++i) {
            volumes[i]->formatAndMount();
            const double seconds = timedRun({volumes[i]->mountPath()}, 0);
            std::printf("alone, volume %zu:   %6.2f s\n", i + 1, seconds);
            slowest = std::max(slowest, seconds);
        }
        char pattern[] = "/tmp/orvalin-parallel-logs.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("no folder for the logs");
        }
        // Every parallel run below uses this same log folder, which is removed with its contents
        // at the end.
        const double together = timedRun(parallelArgs(volumes, pattern), 0);
        std::printf("all three at once:  %6.2f s\n", together);
        // A ratio near 1 means the three checks overlapped; near 3, they effectively ran one after
        // another.
        std::printf("ratio to the slowest alone: %.3f\n", together / slowest);

        // Each delay starts a new parallel run on freshly formatted volumes and sends SIGINT after
        // that delay. The printed time runs from the signal to the process's exit.
        for (const auto after : {2s, 8s, 14s, 20s}) {
            Cli cli(parallelArgs(volumes, pattern));
            std::this_thread::sleep_for(after);
            const auto sent = Clock::now();
            cli.signal(SIGINT);
            // wait returns -1 when the process died of the signal instead of exiting.
            const int code = cli.wait();
            std::printf("Ctrl-C %2lld s in: all stopped %.3f s later (exit %d)\n",
                        static_cast<long long>(after.count()), secondsSince(sent), code);
        }
        std::filesystem::remove_all(pattern);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "parallel_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
