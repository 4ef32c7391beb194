// orvalin-cli --quick against orvalin-cli --capacity, the full check, each on a fresh ext4 volume
// of a loop device throttled to a USB stick's speed, in one invocation. Prints the time of each,
// their ratio, what each wrote and read on the device, and what --quick says it wrote. Then
// --quick on a 64 GiB wrap-around fake over 8 GiB of real storage against f3probe on the same
// device, and --quick on a healthy 8 GiB device, throttled alike. With ORVALIN_BASELINE_CLI naming
// another orvalin-cli, that one runs --quick on the same volumes too, each freshly formatted.
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/TimedProgram.h"
#include "testbed/ChildProcess.h"
#include "testbed/Devices.h"
#include "testbed/FaultyVolume.h"
#include "testbed/ThrottledVolume.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t GiB = 1024 * MiB;
constexpr std::int64_t VolumeBytes = 2048 * MiB;
constexpr std::int64_t WriteBytesPerSecond = 10 * MiB;
constexpr std::int64_t ReadBytesPerSecond = 20 * MiB;
// The fake claims FakeCopies times its real storage, which lives in a sparse image on disk.
constexpr std::int64_t FakeRealBytes = 8 * GiB;
constexpr int FakeCopies = 8;
constexpr std::int64_t HealthyBytes = 8 * GiB;
// The full check of 2 GiB at these speeds takes about five minutes; this only bounds a hang.
constexpr auto ToolTimeout = 1800s;
// orvalin-cli's exit status for a drive that fails.
constexpr int ErrorsFound = 1;

struct Timing {
    double seconds = 0;
    BlkioThrottle::Traffic traffic;
};

// What a quick check took and said: its time, the device's traffic, its output and the report's
// drive entry.
struct QuickTiming {
    Timing timing;
    std::string output;
    nlohmann::json drive;
};

// The seconds the throttle alone makes the traffic take.
double throttledSeconds(const BlkioThrottle::Traffic& traffic) {
    return static_cast<double>(traffic.bytesWritten) / static_cast<double>(WriteBytesPerSecond) +
           static_cast<double>(traffic.bytesRead) / static_cast<double>(ReadBytesPerSecond);
}

// Runs program to its end; its wall time and what it printed. Throws, with its output, when it
// could not be started, outran its time or ended with another status than expected, where one is.
double timedRun(const std::vector<std::string>& argv, std::optional<int> expectedExit,
                std::string& output) {
    const auto start = std::chrono::steady_clock::now();
    const ToolResult result = runTool(argv, ToolTimeout);
    const double seconds = secondsSince(start);
    output = result.output;
    if (result.exitCode < 0 || (expectedExit && result.exitCode != *expectedExit)) {
        throw std::runtime_error(argv[0] + " ended with " + std::to_string(result.exitCode) + ": " +
                                 result.output);
    }
    return seconds;
}

QuickTiming quickOn(const std::string& cli, const std::string& mountPath,
                    const std::function<BlkioThrottle::Traffic()>& traffic, int expectedExit) {
    const std::string report = "/tmp/orvalin-quick-bench.json";
    std::remove(report.c_str());
    const BlkioThrottle::Traffic before = traffic();
    QuickTiming quick;
    quick.timing.seconds =
        timedRun({cli, "--quick", "--report", report, mountPath}, expectedExit, quick.output);
    quick.timing.traffic = traffic() - before;
    std::ifstream file(report);
    const nlohmann::json parsed = nlohmann::json::parse(file, nullptr, false);
    if (!parsed.is_discarded() && parsed.contains("drives") && !parsed["drives"].empty()) {
        quick.drive = parsed["drives"][0];
    }
    std::remove(report.c_str());
    return quick;
}

QuickTiming quickRun(ThrottledVolume& volume, const std::string& cli, int expectedExit) {
    volume.formatAndMount();
    QuickTiming quick = quickOn(
        cli, volume.mountPath(), [&volume] { return volume.traffic(); }, expectedExit);
    volume.unmount();
    return quick;
}

Timing capacityRun(ThrottledVolume& volume) {
    volume.formatAndMount();
    const BlkioThrottle::Traffic before = volume.traffic();
    const double seconds =
        timeProgram({ORVALIN_CLI_PATH, "--capacity", volume.mountPath()}, ToolTimeout);
    Timing timing{seconds, volume.traffic() - before};
    volume.unmount();
    return timing;
}

void printTiming(const char* name, const Timing& timing) {
    std::printf("%-26s %8.2f s  device: %8.1f MB written, %8.1f MB read (%.2f s at the throttle's "
                "rates)\n",
                name, timing.seconds, static_cast<double>(timing.traffic.bytesWritten) / 1e6,
                static_cast<double>(timing.traffic.bytesRead) / 1e6,
                throttledSeconds(timing.traffic));
}

// The time, the device's traffic, what the check said and the report's account of its steps.
void printQuick(const char* name, const QuickTiming& quick) {
    printTiming(name, quick.timing);
    std::printf("%s", quick.output.c_str());
    if (quick.drive.contains("quick") && quick.drive["quick"].is_object()) {
        const nlohmann::json& steps = quick.drive["quick"];
        // An older orvalin-cli's report lacks the newer fields.
        const auto field = [&steps](const char* key) {
            return steps.contains(key) ? steps[key].dump() : std::string("-");
        };
        std::printf("  report: samples %s, lost %s, rounds %s, bytes written %s, pushed %s, loss "
                    "shown after a push of %s\n",
                    field("samples").c_str(), field("samplesLost").c_str(), field("rounds").c_str(),
                    field("bytesWritten").c_str(), field("pushedBytes").c_str(),
                    field("lossShownAfterPushBytes").c_str());
    }
}

std::optional<std::string> baselineCli() {
    const char* path = std::getenv("ORVALIN_BASELINE_CLI");
    return path != nullptr && *path != '\0' ? std::optional<std::string>(path) : std::nullopt;
}

// Today's --quick by run, and the baseline's where there is one, with the ratio of their times;
// today's timing.
QuickTiming quickAgainstBaseline(const std::function<QuickTiming(const std::string& cli)>& run,
                                 const std::optional<std::string>& baseline) {
    const QuickTiming quick = run(ORVALIN_CLI_PATH);
    printQuick("orvalin-cli --quick", quick);
    if (baseline) {
        const QuickTiming before = run(*baseline);
        printQuick("baseline --quick", before);
        std::printf("Ratio of wall times, --quick / baseline --quick: %.3f\n",
                    quick.timing.seconds / before.timing.seconds);
    }
    return quick;
}

// The fake as a stick fresh from its seller: wrapping storage, ext4 without a journal, its
// loop device throttled as the other volumes are.
class ThrottledFake {
public:
    ThrottledFake()
        : volume_([](const std::string& scratch) {
              return wrappingDisk(scratch, FakeRealBytes, FakeCopies);
          }),
          device_(volume_.table().drives().front().source),
          throttle_(device_, WriteBytesPerSecond, ReadBytesPerSecond) {}

    const std::string& device() const { return device_; }
    std::string mountPath() const { return volume_.mountPath(); }
    BlkioThrottle::Traffic traffic() const { return throttle_.traffic(); }
    // Unmounts, so that a tool may take the raw device for itself.
    void detach() {
        if (!volume_.detach()) {
            throw std::runtime_error("cannot unmount the fake at " + volume_.mountPath());
        }
    }

private:
    FaultyVolume volume_;
    std::string device_;
    BlkioThrottle throttle_;
};

QuickTiming quickOnFreshFake(const std::string& cli) {
    ThrottledFake fake;
    return quickOn(
        cli, fake.mountPath(), [&fake] { return fake.traffic(); }, ErrorsFound);
}

// f3probe erases the device, so it runs last on its own fresh fake. Its exit status names the
// kind of fake it found.
Timing probeFreshFake(std::string& output) {
    ThrottledFake fake;
    fake.detach();
    const BlkioThrottle::Traffic before = fake.traffic();
    const double seconds =
        timedRun({"f3probe", "--destructive", "--time-ops", fake.device()}, std::nullopt, output);
    return {seconds, fake.traffic() - before};
}

void benchFake(const std::optional<std::string>& baseline) {
    std::printf("Fake: %lld GiB claimed over %lld GiB of real storage (nbdkit split, the same "
                "sparse image %d times), ext4 without a journal, nbdfuse and loop direct I/O, "
                "the same throttle\n\n",
                static_cast<long long>(FakeRealBytes * FakeCopies / GiB),
                static_cast<long long>(FakeRealBytes / GiB), FakeCopies);
    const QuickTiming quick = quickAgainstBaseline(quickOnFreshFake, baseline);
    std::string output;
    const Timing probe = probeFreshFake(output);
    printTiming("f3probe --destructive", probe);
    std::printf("%s", output.c_str());
    std::printf("Ratio of wall times on the fake, --quick / f3probe: %.2f (target: at most 3, or "
                "--quick under 1 s)\n",
                quick.timing.seconds / probe.seconds);
}

void benchHealthy(const std::optional<std::string>& baseline) {
    ThrottledVolume volume(HealthyBytes, WriteBytesPerSecond, ReadBytesPerSecond);
    std::printf("\nHealthy: %lld GiB ext4 on %s, the same throttle\n\n",
                static_cast<long long>(HealthyBytes / GiB), volume.loopDevice().c_str());
    const QuickTiming quick = quickAgainstBaseline(
        [&volume](const std::string& cli) { return quickRun(volume, cli, 0); }, baseline);
}

void benchFull(const std::optional<std::string>& baseline) {
    ThrottledVolume volume(VolumeBytes, WriteBytesPerSecond, ReadBytesPerSecond);
    std::printf("\nVolume: %lld MiB ext4 on %s (%s), loop direct I/O, cgroup v1 blkio throttle: "
                "write %lld MiB/s, read %lld MiB/s\n\n",
                static_cast<long long>(VolumeBytes / MiB), volume.loopDevice().c_str(),
                volume.majorMinor().c_str(), static_cast<long long>(WriteBytesPerSecond / MiB),
                static_cast<long long>(ReadBytesPerSecond / MiB));
    const QuickTiming quick = quickAgainstBaseline(
        [&volume](const std::string& cli) { return quickRun(volume, cli, 0); }, baseline);
    const Timing full = capacityRun(volume);
    printTiming("orvalin-cli --capacity", full);
    std::printf("\nRatio of wall times, --quick / --capacity: %.4f (target: at most 0.05)\n",
                quick.timing.seconds / full.seconds);
    std::printf("Ratio of bytes written to the device: %.4f\n",
                static_cast<double>(quick.timing.traffic.bytesWritten) /
                    static_cast<double>(full.traffic.bytesWritten));
}

int bench() {
    if (const std::string reason = FaultyVolume::unavailableReason(); !reason.empty()) {
        std::fprintf(stderr, "%s\n", reason.c_str());
        return 1;
    }
    if (!toolExists("f3probe")) {
        std::fprintf(stderr, "f3probe is not installed (Debian package f3)\n");
        return 1;
    }
    const std::optional<std::string> baseline = baselineCli();
    if (baseline) {
        std::printf("Baseline: %s\n", baseline->c_str());
    }
    benchFake(baseline);
    benchHealthy(baseline);
    benchFull(baseline);
    return 0;
}

} // namespace

int main() {
    return runBench("quick bench", bench);
}
