// The capacity test against f3write followed by f3read, in one invocation: on an ext4 volume
// throttled to a USB stick's speed, where the drive sets the pace, and on a 512 MiB tmpfs, where
// the processor does. Prints the times, the ratios and where the capacity test's time goes.
// CAPACITY_BENCH_TMPFS_ONLY=1 measures on tmpfs alone.
#include "bench/BenchFiles.h"
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/BenchVolume.h"
#include "bench/SilentWindow.h"
#include "bench/TimedProgram.h"
#include "engine/CapacityRun.h"
#include "engine/SectorContent.h"
#include "platform/SystemFileService.h"
#include "testbed/ChildProcess.h"
#include "testbed/ThrottledVolume.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t MiB = 1024 * 1024;
// 256 MiB at 20 MiB/s is about 12.8 s of writing, and at 40 MiB/s about 6.4 s of reading.
constexpr std::int64_t ThrottledBytes = 256 * MiB;
constexpr std::int64_t WriteBytesPerSecond = 20 * MiB;
constexpr std::int64_t ReadBytesPerSecond = 40 * MiB;
// Two rounds let each tool go first once, since the rounds alternate the order.
constexpr int ThrottledRounds = 2;
constexpr std::int64_t TmpfsBytes = 512 * MiB;
constexpr int TmpfsRounds = 5;
constexpr auto PeerTimeout = 600s;

// The capacity test's seconds in each phase.
class PhaseTimes : public RunProgress {
public:
    // When the phase changes, the time since the last change is charged to the phase being left;
    // the phase in progress when reports stop is never charged.
    void progressed(const RunFigures& figures) override {
        const auto now = Clock::now();
        if (figures.phase != phase_) {
            seconds[static_cast<int>(phase_)] += secondsSince(since_);
            since_ = now;
            phase_ = figures.phase;
        }
    }
    // Indexed by RunPhase's value, with room for four phases.
    double seconds[4] = {};

private:
    RunPhase phase_ = RunPhase::Writing;
    // Starts at construction, so the first Writing span includes the time before the run's first
    // report.
    Clock::time_point since_ = Clock::now();
};

struct Timing {
    BenchResult result;
    double writeSeconds = 0;
    double flushSeconds = 0;
    double readSeconds = 0;
};

// Builds a fresh window and file service per call, timing from before the run is constructed.
Timing capacityRun(const DriveTable& table, const std::string& folder) {
    SilentWindow window;
    SystemFileService files(table);
    CapacitySettings settings;
    settings.runId = 0xbe7c4;
    PhaseTimes phases;
    const auto start = Clock::now();
    // A fixed time text keeps the run's output alike each round; phases receives the progress
    // reports.
    CapacityRun run({window, files, [] { return std::string("1:08:05 PM"); }, &phases}, settings);
    run.execute();
    Timing timing;
    // Bytes are counted from the .XXX files left in the folder, the amount the run wrote.
    timing.result = {secondsSince(start), bytesOfFilesEndingIn(folder, ".XXX")};
    timing.writeSeconds = phases.seconds[static_cast<int>(RunPhase::Writing)];
    timing.flushSeconds = phases.seconds[static_cast<int>(RunPhase::Flushing)];
    timing.readSeconds = phases.seconds[static_cast<int>(RunPhase::Verifying)];
    // A healthy volume must lose no bytes and finish reading back; otherwise the timing would
    // measure a faulty run, so it is refused.
    if (run.figures().lostBytes != 0 || !run.figures().readBackDone) {
        throw std::runtime_error("the capacity test found a fault on a healthy volume");
    }
    return timing;
}

struct PeerTiming {
    BenchResult result;
    double writeSeconds = 0;
    double readSeconds = 0;
};

// Times f3write and f3read apart on the same folder, f3read checking the files f3write left; the
// bytes are those of the .h2w files.
PeerTiming f3Run(const std::string& folder) {
    PeerTiming timing;
    timing.writeSeconds = timeProgram({"f3write", folder}, PeerTimeout);
    timing.readSeconds = timeProgram({"f3read", folder}, PeerTimeout);
    timing.result = {timing.writeSeconds + timing.readSeconds,
                     bytesOfFilesEndingIn(folder, ".h2w")};
    return timing;
}

void printTraffic(const BlkioThrottle::Traffic& traffic) {
    // Bytes over 1e6 give decimal megabytes, unlike the MiB used for sizes.
    std::printf("  device: %.1f MB written, %.1f MB read\n",
                static_cast<double>(traffic.bytesWritten) / 1e6,
                static_cast<double>(traffic.bytesRead) / 1e6);
}

void printSplit(const Timing& timing) {
    std::printf("  (writing %.2f s, flushing %.2f s, reading back and classifying %.2f s)\n",
                timing.writeSeconds, timing.flushSeconds, timing.readSeconds);
}

void throttled() {
    ThrottledVolume volume(ThrottledBytes, WriteBytesPerSecond, ReadBytesPerSecond);
    std::printf("Volume: %lld MiB ext4 on %s, loop direct I/O, blkio throttle: write %lld MiB/s, "
                "read %lld MiB/s; best of %d rounds, each tool first in turn\n",
                static_cast<long long>(ThrottledBytes / MiB), volume.loopDevice().c_str(),
                static_cast<long long>(WriteBytesPerSecond / MiB),
                static_cast<long long>(ReadBytesPerSecond / MiB), ThrottledRounds);
    Timing ours;
    PeerTiming peer;
    BlkioThrottle::Traffic ourTraffic;
    BlkioThrottle::Traffic peerTraffic;
    // Each run reformats and remounts the volume so it starts empty; its traffic is the throttle's
    // counters after the run minus before.
    const auto runOurs = [&] {
        volume.formatAndMount();
        const BlkioThrottle::Traffic before = volume.traffic();
        const Timing one = capacityRun(volume.table(), volume.mountPath());
        // A kept time of 0 counts as no round yet; after that only a faster run replaces the kept
        // one, along with its traffic.
        if (ours.result.seconds == 0 || one.result.seconds < ours.result.seconds) {
            ours = one;
            ourTraffic = volume.traffic() - before;
        }
    };
    const auto runPeer = [&] {
        volume.formatAndMount();
        const BlkioThrottle::Traffic before = volume.traffic();
        const PeerTiming one = f3Run(volume.mountPath());
        if (peer.result.seconds == 0 || one.result.seconds < peer.result.seconds) {
            peer = one;
            peerTraffic = volume.traffic() - before;
        }
    };
    for (int round = 0; round < ThrottledRounds; ++round) {
        // Even rounds run ours first and odd rounds f3 first, so a load change within a round
        // favours neither tool.
        if (round % 2 == 0) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
    }
    volume.unmount();
    printResult("orvalin --capacity", ours.result);
    printSplit(ours);
    printTraffic(ourTraffic);
    printResult("f3write + f3read", peer.result);
    std::printf("  (f3write %.2f s + f3read %.2f s)\n", peer.writeSeconds, peer.readSeconds);
    printTraffic(peerTraffic);
    // Below 1 means ours took less time.
    std::printf("Ratio of wall times, Orvalin / f3: %.3f (target: at most 0.98)\n\n",
                ours.result.seconds / peer.result.seconds);
}

// The processor's share: generating and checking the content of the volume's bytes in memory.
void contentCost(std::int64_t bytes) {
    // 512 blocks of BlockBytes each, so sectors is 512 and chunks is bytes over the chunk's size,
    // rounded down.
    std::vector<std::uint8_t> chunk(512 * BlockBytes);
    const std::size_t sectors = chunk.size() / BlockBytes;
    const std::int64_t chunks = bytes / static_cast<std::int64_t>(chunk.size());
    auto start = Clock::now();
    for (std::int64_t i = 0; i < chunks; ++i) {
        // Chunk i is generated for the sectors starting at i times sectors, so the chunks cover
        // consecutive sectors as on the volume; the check below passes the same 7.
        fillManySectors(chunk.data(), sectors, 7, {0, static_cast<std::uint64_t>(i) * sectors});
    }
    const double fill = secondsSince(start);
    // The chunk holds the last chunk's content: every check takes the whole of the fast path.
    const SectorPlace last{0, static_cast<std::uint64_t>(chunks - 1) * sectors};
    start = Clock::now();
    std::int64_t intact = 0;
    for (std::int64_t i = 0; i < chunks; ++i) {
        // Counts chunks checked intact; all must pass or the timing is refused.
        intact += manySectorsIntact(chunk.data(), sectors, 7, last) ? 1 : 0;
    }
    const double check = secondsSince(start);
    if (intact != chunks) {
        throw std::runtime_error("the content does not check as intact");
    }
    // Throughput is decimal MB per second over the seconds of each loop.
    std::printf("  content alone, in memory: generating %.2f s (%.0f MB/s), checking %.2f s "
                "(%.0f MB/s)\n",
                fill, static_cast<double>(bytes) / 1e6 / fill, check,
                static_cast<double>(bytes) / 1e6 / check);
}

void tmpfs() {
    // Unlike the throttled volume, tmpfs is emptied between runs rather than reformatted.
    BenchVolume volume(TmpfsBytes);
    std::printf("Volume: %lld MiB tmpfs, best of %d interleaved rounds\n",
                static_cast<long long>(TmpfsBytes / MiB), TmpfsRounds);
    Timing ours;
    PeerTiming peer;
    for (int round = 0; round < TmpfsRounds; ++round) {
        volume.empty();
        const Timing one = capacityRun(volume.table(), volume.path());
        if (ours.result.seconds == 0 || one.result.seconds < ours.result.seconds) {
            ours = one;
        }
        volume.empty();
        const PeerTiming other = f3Run(volume.path());
        if (peer.result.seconds == 0 || other.result.seconds < peer.result.seconds) {
            peer = other;
        }
    }
    volume.empty();
    printResult("orvalin --capacity", ours.result);
    printSplit(ours);
    // Measures generation and checking on the byte count the fastest run wrote.
    contentCost(ours.result.bytes);
    printResult("f3write + f3read", peer.result);
    std::printf("  (f3write %.2f s + f3read %.2f s)\n", peer.writeSeconds, peer.readSeconds);
    // A ratio of speeds, so above 1 means ours is faster.
    std::printf("Ratio of throughputs, Orvalin / f3: %.3f (target: at least 1.2)\n",
                ours.result.mbPerSecond() / peer.result.mbPerSecond());
}

int bench() {
    // All four tools are required even when only tmpfs is measured, since this check comes before
    // the environment is read.
    for (const char* tool : {"f3write", "f3read", "losetup", "mkfs.ext4"}) {
        if (!toolExists(tool)) {
            std::fprintf(stderr, "%s is not installed (Debian packages f3, mount, e2fsprogs)\n",
                         tool);
            return 1;
        }
    }
    // Any value, even empty or 0, skips the throttled volume; only an unset variable runs it.
    if (std::getenv("CAPACITY_BENCH_TMPFS_ONLY") == nullptr) {
        throttled();
    }
    tmpfs();
    return 0;
}

} // namespace

int main() {
    return runBench("capacity bench", bench);
}
