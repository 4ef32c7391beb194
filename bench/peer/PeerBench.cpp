// The test run with its verification against f3write followed by f3read, each on a fresh ext4
// volume of a loop device throttled to a USB stick's speed, in one invocation. Prints the time
// and MB/s of each, their ratio, and the run's time without the verification.
#include "bench/BenchFiles.h"
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/PhaseClock.h"
#include "bench/SilentWindow.h"
#include "bench/TimedProgram.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemFileService.h"
#include "testbed/ChildProcess.h"
#include "testbed/ThrottledVolume.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t VolumeBytes = 256 * MiB;
constexpr std::int64_t WriteBytesPerSecond = 20 * MiB;
constexpr std::int64_t ReadBytesPerSecond = 40 * MiB;
// The throttle lets a burst through at first; over a shorter probe the raw speed reads high.
constexpr std::int64_t ProbeBytes = 128 * MiB;
// f3 on 256 MiB at these speeds takes about twenty seconds; this only bounds a hang.
constexpr auto PeerTimeout = 600s;

// The result of one run on the volume: its wall seconds, the file bytes it left and the device
// traffic it caused.
struct Timing {
    double seconds = 0;
    std::int64_t bytes = 0;
    // What reached the device during the run, and what was read from it.
    BlkioThrottle::Traffic traffic;
    // Of seconds, the time from the first "Verifying" status on; 0 without verification.
    double verifySeconds = 0;
    // Decimal MB per second. For example, 256 MiB in 20 s is 268,435,456 / 1e6 / 20, about 13.4
    // MB/s.
    double mbPerSecond() const { return static_cast<double>(bytes) / 1e6 / seconds; }
};

// Runs the engine's test through TestRunner on a freshly formatted volume, as a click on Test
// does. The timing is taken before the unmount, so the unmount's flush falls outside it.
Timing engineRun(ThrottledVolume& volume, bool verify, bool batched = true) {
    volume.formatAndMount();
    SilentWindow window;
    PhaseClock phases;
    SystemFileService files(volume.table());
    // TestRunner is given a clock that always returns the same text.
    TestRunner runner(window, files, [] { return std::string("1:08:05 PM"); });
    // PhaseClock follows progress to note when verification starts. The verify share runs from
    // that moment to the end of the run.
    runner.setProgress(&phases);
    runner.settings().verifyFromMedium = verify;
    runner.settings().batched = batched;
    // Traffic is taken as the difference between readings before and after the run.
    const BlkioThrottle::Traffic before = volume.traffic();
    const auto start = std::chrono::steady_clock::now();
    runner.TestButtonClick();
    // Bytes are those of the .XXX files the run left on the volume, counted before the unmount.
    Timing timing{secondsSince(start), bytesOfFilesEndingIn(volume.mountPath(), ".XXX"),
                  volume.traffic() - before};
    // Without a verify phase, verifySeconds stays 0.
    if (phases.verified()) {
        timing.verifySeconds = secondsSince(phases.verifyStart);
    }
    volume.unmount();
    return timing;
}

struct PeerTiming {
    Timing total;
    double writeSeconds = 0;
    double readSeconds = 0;
};

// f3write and f3read run one after the other on a fresh volume, each bounded by PeerTimeout. Bytes
// are those of f3's .h2w files.
PeerTiming f3Run(ThrottledVolume& volume) {
    volume.formatAndMount();
    PeerTiming timing;
    const BlkioThrottle::Traffic before = volume.traffic();
    timing.writeSeconds = timeProgram({"f3write", volume.mountPath()}, PeerTimeout);
    timing.readSeconds = timeProgram({"f3read", volume.mountPath()}, PeerTimeout);
    timing.total = {timing.writeSeconds + timing.readSeconds,
                    bytesOfFilesEndingIn(volume.mountPath(), ".h2w"), volume.traffic() - before};
    volume.unmount();
    return timing;
}

void printTiming(const char* name, const Timing& timing) {
    std::printf("%-34s %6.2f s  %10lld bytes  %6.2f MB/s  device: %.1f MB written, %.1f MB "
                "read\n",
                name, timing.seconds, static_cast<long long>(timing.bytes), timing.mbPerSecond(),
                static_cast<double>(timing.traffic.bytesWritten) / 1e6,
                static_cast<double>(timing.traffic.bytesRead) / 1e6);
}

int bench() {
    // All four tools are checked up front, before any volume is made.
    for (const char* tool : {"f3write", "f3read", "losetup", "mkfs.ext4"}) {
        if (!toolExists(tool)) {
            std::fprintf(stderr, "%s is not installed (Debian packages f3, mount, e2fsprogs)\n",
                         tool);
            return 1;
        }
    }
    ThrottledVolume volume(VolumeBytes, WriteBytesPerSecond, ReadBytesPerSecond);
    std::printf("Volume: %lld MiB ext4 on %s (%s), loop direct I/O, cgroup v1 blkio throttle: "
                "write %lld MiB/s, read %lld MiB/s\n",
                static_cast<long long>(VolumeBytes / MiB), volume.loopDevice().c_str(),
                volume.majorMinor().c_str(), static_cast<long long>(WriteBytesPerSecond / MiB),
                static_cast<long long>(ReadBytesPerSecond / MiB));
    // The raw probes give the device's actual rates, against which the engine's read-back speed is
    // judged.
    const double rawWrite = volume.measureRawWrite(ProbeBytes);
    const double rawRead = volume.measureRawRead(ProbeBytes);
    std::printf("Raw device, direct I/O of %lld MiB: write %.2f MB/s, read %.2f MB/s\n\n",
                static_cast<long long>(ProbeBytes / MiB), rawWrite / 1e6, rawRead / 1e6);

    const Timing verified = engineRun(volume, true);
    printTiming("Orvalin, verified from the medium", verified);
    // Read-back speed is the engine's file bytes over its verify time. For example, 250 MB read
    // back in 7 s gives about 35.7 MB/s.
    const double readBack = static_cast<double>(verified.bytes) / verified.verifySeconds;
    std::printf("  (cycle and flush %.2f s + reading back %.2f s)\n",
                verified.seconds - verified.verifySeconds, verified.verifySeconds);
    std::printf("Reading back %.2f MB/s, of the raw read speed: %.3f (target: at least 0.97)\n",
                readBack / 1e6, readBack / rawRead);
    // f3 runs on the same volume after the engine, and f3Run formats it again first.
    const PeerTiming peer = f3Run(volume);
    printTiming("f3write + f3read", peer.total);
    std::printf("  (f3write %.2f s + f3read %.2f s)\n", peer.writeSeconds, peer.readSeconds);
    // A ratio below 1 means the engine, verification included, finished faster than f3write and
    // f3read together.
    std::printf("Ratio of wall times, Orvalin / f3: %.3f (target: at most 0.98)\n\n",
                verified.seconds / peer.total.seconds);
    // batched = false is the only change from the first engine run, so this ratio isolates
    // batching.
    const Timing blockByBlock = engineRun(volume, true, false);
    printTiming("Orvalin block by block, verified", blockByBlock);
    std::printf("Batched / block by block, wall time: %.3f (target: at most 1.00)\n\n",
                verified.seconds / blockByBlock.seconds);
    // Without verification, the run's timing ends before the unmount flushes the cached writes.
    const Timing unverified = engineRun(volume, false);
    printTiming("Orvalin without verification", unverified);
    std::printf("  (it returns with its writes still in the cache; the unmount flushes them)\n");
    return 0;
}

} // namespace

int main() {
    return runBench("peer bench", bench);
}
