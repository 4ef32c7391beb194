// orvalin-cli --quick against orvalin-cli --capacity, the full check, each on a fresh ext4 volume
// of a loop device throttled to a USB stick's speed, in one invocation. Prints the time of each,
// their ratio, what each wrote and read on the device, and what --quick says it wrote.
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/TimedProgram.h"
#include "testbed/ChildProcess.h"
#include "testbed/ThrottledVolume.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t VolumeBytes = 2048 * MiB;
constexpr std::int64_t WriteBytesPerSecond = 10 * MiB;
constexpr std::int64_t ReadBytesPerSecond = 20 * MiB;
// The full check of 2 GiB at these speeds takes about five minutes; this only bounds a hang.
constexpr auto ToolTimeout = 1800s;

struct Timing {
    double seconds = 0;
    BlkioThrottle::Traffic traffic;
};

Timing quickRun(ThrottledVolume& volume, nlohmann::json& quick, std::string& output) {
    volume.formatAndMount();
    const std::string report = "/tmp/orvalin-quick-bench.json";
    const BlkioThrottle::Traffic before = volume.traffic();
    const double seconds =
        timeProgram({ORVALIN_CLI_PATH, "--quick", "--report", report, volume.mountPath()},
                    ToolTimeout, &output);
    Timing timing{seconds, volume.traffic() - before};
    std::ifstream file(report);
    quick = nlohmann::json::parse(file)["drives"][0];
    std::remove(report.c_str());
    volume.unmount();
    return timing;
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
    std::printf("%-22s %8.2f s  device: %8.1f MB written, %8.1f MB read\n", name, timing.seconds,
                static_cast<double>(timing.traffic.bytesWritten) / 1e6,
                static_cast<double>(timing.traffic.bytesRead) / 1e6);
}

int bench() {
    for (const char* tool : {"losetup", "mkfs.ext4"}) {
        if (!toolExists(tool)) {
            std::fprintf(stderr, "%s is not installed (Debian packages mount, e2fsprogs)\n", tool);
            return 1;
        }
    }
    ThrottledVolume volume(VolumeBytes, WriteBytesPerSecond, ReadBytesPerSecond);
    std::printf("Volume: %lld MiB ext4 on %s (%s), loop direct I/O, cgroup v1 blkio throttle: "
                "write %lld MiB/s, read %lld MiB/s\n\n",
                static_cast<long long>(VolumeBytes / MiB), volume.loopDevice().c_str(),
                volume.majorMinor().c_str(), static_cast<long long>(WriteBytesPerSecond / MiB),
                static_cast<long long>(ReadBytesPerSecond / MiB));

    nlohmann::json quick;
    std::string output;
    const Timing quickTiming = quickRun(volume, quick, output);
    printTiming("orvalin-cli --quick", quickTiming);
    std::printf("  %s", output.c_str());
    std::printf("  samples %lld, bytes written by its own count %lld\n",
                quick["quick"]["samples"].get<long long>(),
                quick["quick"]["bytesWritten"].get<long long>());
    const Timing full = capacityRun(volume);
    printTiming("orvalin-cli --capacity", full);
    std::printf("\nRatio of wall times, --quick / --capacity: %.4f (target: at most 0.05)\n",
                quickTiming.seconds / full.seconds);
    std::printf("Ratio of bytes written to the device: %.4f\n",
                static_cast<double>(quickTiming.traffic.bytesWritten) /
                    static_cast<double>(full.traffic.bytesWritten));
    return 0;
}

} // namespace

int main() {
    return runBench("quick bench", bench);
}
