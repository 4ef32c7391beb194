// The test run with its verification against a plain loop that moves the block cycle's traffic
// in 1 MiB calls, and against f3write + f3read, on NTFS through ntfs-3g and exFAT through
// exfat-fuse (each run on a freshly made volume); then the run against the same loop on tmpfs.
// Prints the times, MB/s and ratios. Arguments pick some of ntfs, exfat and tmpfs; all without.
#include "FuseVolume.h"
#include "PlainLoop.h"
#include "bench/BenchFiles.h"
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/BenchVolume.h"
#include "bench/PhaseClock.h"
#include "bench/SilentWindow.h"
#include "bench/TimedProgram.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemFileService.h"
#include "testbed/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t FuseVolumeBytes = 256 * MiB;
constexpr std::int64_t TmpfsBytes = 512 * MiB;
constexpr int Rounds = 3;
// f3 on 256 MiB through FUSE takes seconds; this only bounds a hang.
constexpr auto PeerTimeout = std::chrono::minutes(10);

const std::vector<std::pair<std::string, FuseFileSystem>> FuseFileSystems = {
    {"ntfs", {"NTFS through ntfs-3g", {"mkfs.ntfs", "-f", "-q"}, "ntfs-3g", "ntfs-3g"}},
    {"exfat",
     {"exFAT through exfat-fuse", {"mkfs.exfat"}, "mount.exfat-fuse", "exfatprogs, exfat-fuse"}},
};

PhasedResult engineRun(const DriveTable& table, const std::string& folder) {
    SilentWindow window;
    PhaseClock phases;
    SystemFileService files(table);
    TestRunner runner(window, files, [] { return std::string("1:08:05 PM"); });
    runner.setProgress(&phases);
    runner.settings().verifyFromMedium = true;
    const auto start = std::chrono::steady_clock::now();
    runner.TestButtonClick();
    const BenchResult total{secondsSince(start), bytesOfFilesEndingIn(folder, ".XXX")};
    return {total, phases.verified() ? secondsSince(phases.verifyStart) : 0};
}

BenchResult f3Run(const std::string& folder) {
    const double seconds = timeProgram({"f3write", folder}, PeerTimeout) +
                           timeProgram({"f3read", folder}, PeerTimeout);
    return {seconds, bytesOfFilesEndingIn(folder, ".h2w")};
}

double cycleSeconds(const PhasedResult& result) {
    return result.total.seconds - result.verifySeconds;
}

void printPhased(const char* name, const PhasedResult& result) {
    printResult(name, result.total);
    std::printf("      (cycle %.2f s + flush and reading back %.2f s)\n", cycleSeconds(result),
                result.verifySeconds);
}

void keepFastestRun(PhasedResult& fastest, const PhasedResult& result) {
    if (fastest.total.seconds == 0 || result.total.seconds < fastest.total.seconds) {
        fastest = result;
    }
}

// Rounds interleave the three, each on a fresh volume, so that a change in the machine's load
// hits them alike.
void benchFuse(const FuseFileSystem& fileSystem) {
    FuseVolume volume(fileSystem, FuseVolumeBytes);
    std::printf("%s: %lld MiB on %s over an image in /dev/shm, a fresh volume for each run, "
                "best of %d rounds\n",
                fileSystem.name.c_str(), static_cast<long long>(FuseVolumeBytes / MiB),
                volume.device().c_str(), Rounds);
    PhasedResult plain;
    PhasedResult run;
    BenchResult peer;
    for (int round = 0; round < Rounds; ++round) {
        volume.formatAndMount();
        keepFastestRun(plain, plainLoop(volume.mountPath(), volume.device()));
        volume.formatAndMount();
        keepFastestRun(run, engineRun(volume.table(), volume.mountPath()));
        volume.formatAndMount();
        keepFastest(peer, f3Run(volume.mountPath()));
    }
    volume.unmount();
    printPhased("  (a) plain 1 MiB loop, verified", plain);
    printPhased("  (b) test run, verified", run);
    printResult("  (c) f3write + f3read", peer);
    std::printf("  time (b)/(a): %.3f (target: at most 1.10)\n",
                run.total.seconds / plain.total.seconds);
    std::printf("  of which the cycle alone (b)/(a): %.3f\n",
                cycleSeconds(run) / cycleSeconds(plain));
    std::printf("  time (b)/(c): %.3f\n\n", run.total.seconds / peer.seconds);
}

// Rounds interleave the two so that a change in the machine's load hits them alike.
void benchTmpfs() {
    const BenchVolume volume(TmpfsBytes);
    std::printf("tmpfs: %lld MiB on %s, best of %d rounds\n",
                static_cast<long long>(TmpfsBytes / MiB), volume.path().c_str(), Rounds);
    BenchResult plain;
    BenchResult run;
    for (int round = 0; round < Rounds; ++round) {
        volume.empty();
        keepFastest(plain, plainLoop(volume.path(), {}).total);
        volume.empty();
        keepFastest(run, engineRun(volume.table(), volume.path()).total);
    }
    volume.empty();
    printResult("  (a) plain 1 MiB loop, verified", plain);
    printResult("  (b) test run, verified", run);
    std::printf("  speed (b)/(a): %.3f (target: at least 0.90)\n",
                run.mbPerSecond() / plain.mbPerSecond());
}

bool picked(const std::vector<std::string>& picks, const std::string& name) {
    return picks.empty() || std::find(picks.begin(), picks.end(), name) != picks.end();
}

} // namespace

int main(int argc, char** argv) try {
    runAheadOfOrdinaryWork();
    const std::vector<std::string> picks(argv + 1, argv + argc);
    for (const char* tool : {"f3write", "f3read", "losetup"}) {
        if (!toolExists(tool)) {
            std::fprintf(stderr, "fuse_bench: %s is not installed (Debian packages f3, mount)\n",
                         tool);
            return 1;
        }
    }
    for (const auto& [key, fileSystem] : FuseFileSystems) {
        if (picked(picks, key)) {
            benchFuse(fileSystem);
        }
    }
    if (picked(picks, "tmpfs")) {
        benchTmpfs();
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "fuse_bench: %s\n", error.what());
    return 1;
}
