// How soon a run ends once it is told to stop, in each of its phases, on volumes throttled to
// 2 MiB/s both ways: Abort pressed in the window (a silent one here) and SIGINT sent to the built
// orvalin-cli. Prints, for each, the time from the stop to the run's return and the largest
// Dirty: and Writeback: of /proc/meminfo meanwhile. Run as root on an idle machine.
#include "AbortWindow.h"
#include "DirtySampler.h"
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "engine/RunSettings.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemFileService.h"
#include "testbed/BlkioThrottle.h"
#include "testbed/ChildProcess.h"
#include "testbed/Devices.h"
#include "testbed/FaultyVolume.h"
#include "testbed/ThrottledVolume.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t BytesPerSecond = 2 * MiB;
constexpr std::int64_t VolumeBytes = 32 * MiB;
// Files of 8 MiB reach the flush and the verification in a few seconds at this speed.
constexpr std::int64_t FileBlocks = 8 * MiB / BlockBytes;
// The bad-sector volume: one 4 KiB sector where its test file lies, clear of ext4's own data.
constexpr std::int64_t BadVolumeBytes = 32 * MiB;
constexpr std::int64_t BadSectorStart = 12 * MiB + 3 * 4 * KiB;
constexpr std::int64_t BadSectorBytes = 4 * KiB;
// Abort lands this long after the moment, in the middle of whatever the run then waits on.
constexpr auto AbortDelay = 50ms;
constexpr auto CliTimeout = 120s;
constexpr auto PollStep = 5ms;

struct Row {
    const char* name;
    std::optional<double> stopSeconds; // none when the moment never came
    const char* landedIn;
    std::int64_t dirty = 0;
    std::int64_t writeback = 0;
    std::string note;
    std::int64_t unwritten = -1; // the run's own, where known
};

const char* phaseName(RunPhase phase) {
    switch (phase) {
    case RunPhase::Writing:
        return "Writing";
    case RunPhase::Flushing:
        return "Flushing";
    case RunPhase::Verifying:
        return "Verifying";
    case RunPhase::Ended:
        return "Ended";
    }
    return "?";
}

Row abortRun(const char* name, const DriveTable& table, const BlkioThrottle& throttle,
             AbortWindow::Moment moment, std::int64_t fileBlocks) {
    AbortWindow window(std::move(moment), AbortDelay,
                       [&throttle] { return throttle.traffic().bytesWritten; });
    SystemFileService files(table);
    TestRunner runner(window, files, [] { return std::string("1:08:05 PM"); });
    runner.settings().maxBlocksPerFile = fileBlocks;
    runner.setProgress(&window);
    Row row{name, std::nullopt, "-", 0, 0, {}};
    Clock::time_point returned;
    {
        DirtySampler sampler;
        try {
            runner.TestButtonClick();
        } catch (const std::exception& error) {
            row.note = error.what();
        }
        returned = Clock::now();
        row.dirty = sampler.largestDirtyBytes();
        row.writeback = sampler.largestWritebackBytes();
    }
    window.join();
    row.unwritten = window.largestUnwritten();
    if (window.pressed()) {
        row.stopSeconds = std::chrono::duration<double>(returned - window.pressedAt()).count();
        row.landedIn = phaseName(window.phaseWhenPressed());
    }
    return row;
}

Row engineCycle(ThrottledVolume& volume) {
    volume.formatAndMount();
    return abortRun(
        "Abort, block cycle", volume.table(), volume.throttle(),
        [](const RunFigures& f, bool) {
            return f.phase == RunPhase::Writing && f.block >= FileBlocks * 3 / 4;
        },
        FileBlocks);
}

Row engineFlush(ThrottledVolume& volume) {
    volume.formatAndMount();
    return abortRun(
        "Abort, flush", volume.table(), volume.throttle(),
        [](const RunFigures& f, bool) { return f.phase == RunPhase::Flushing; }, FileBlocks);
}

Row engineVerify(ThrottledVolume& volume) {
    volume.formatAndMount();
    return abortRun(
        "Abort, verification", volume.table(), volume.throttle(),
        [](const RunFigures& f, bool) { return f.phase == RunPhase::Verifying && f.block >= 2048; },
        FileBlocks);
}

Row engineRereads() {
    const char* name = "Abort, re-reads after a bad chunk";
    if (const std::string reason = FaultyVolume::unavailableReason(); !reason.empty()) {
        return {name, std::nullopt, "-", 0, 0, reason};
    }
    FaultyVolume volume([](const std::string& scratch) {
        return stuckSectorsDisk(scratch, BadVolumeBytes, BadSectorStart,
                                BadSectorStart + BadSectorBytes, BadSectors::FailReads);
    });
    const BlkioThrottle throttle(volume.table().drives().front().source, BytesPerSecond,
                                 BytesPerSecond);
    return abortRun(
        name, volume.table(), throttle,
        [](const RunFigures& f, bool failed) { return failed && f.phase == RunPhase::Verifying; },
        MaxBlocksPerFile);
}

// Sends SIGINT to orvalin-cli testing the volume once ready() says so.
Row cliSigint(const char* name, const char* phase, ThrottledVolume& volume,
              const std::function<bool()>& ready) {
    volume.formatAndMount();
    Row row{name, std::nullopt, phase, 0, 0, {}};
    DirtySampler sampler;
    ChildProcess cli({ORVALIN_CLI_PATH, volume.mountPath()}, "/dev/null");
    const Clock::time_point deadline = Clock::now() + CliTimeout;
    while (!ready() && cli.running() && Clock::now() < deadline) {
        std::this_thread::sleep_for(PollStep);
    }
    if (!cli.running()) {
        row.note = "orvalin-cli ended before the moment";
        return row;
    }
    const Clock::time_point sent = Clock::now();
    cli.signal(SIGINT);
    const std::optional<int> code = cli.waitForExit(CliTimeout);
    row.stopSeconds = secondsSince(sent);
    row.dirty = sampler.largestDirtyBytes();
    row.writeback = sampler.largestWritebackBytes();
    row.note = code ? "exit " + std::to_string(*code) : "did not end";
    return row;
}

// Once the device has taken a few MiB, the run is in its block cycle: the verification would read.
Row cliCycle(ThrottledVolume& volume) {
    std::int64_t writtenBefore = -1;
    return cliSigint("SIGINT to orvalin-cli, block cycle", "Writing", volume, [&] {
        const BlkioThrottle::Traffic traffic = volume.traffic();
        if (writtenBefore < 0) {
            writtenBefore = traffic.bytesWritten;
        }
        return traffic.bytesWritten - writtenBefore >= 6 * MiB;
    });
}

// The verification is the only phase that reads from the device.
Row cliVerify(ThrottledVolume& volume) {
    std::int64_t readBefore = -1;
    return cliSigint("SIGINT to orvalin-cli, verification", "Verifying", volume, [&] {
        const std::int64_t read = volume.traffic().bytesRead;
        if (readBefore < 0) {
            readBefore = read;
        }
        return read - readBefore >= MiB;
    });
}

std::string readAheadKib(const std::string& device) {
    std::ifstream file("/sys/block/" + std::filesystem::path(device).filename().string() +
                       "/queue/read_ahead_kb");
    std::string kib;
    std::getline(file, kib);
    return kib;
}

void printRow(const Row& row) {
    char seconds[32] = "not reached";
    if (row.stopSeconds) {
        std::snprintf(seconds, sizeof seconds, "%8.3f s", *row.stopSeconds);
    }
    char unwritten[32] = "-";
    if (row.unwritten >= 0) {
        std::snprintf(unwritten, sizeof unwritten, "%.1f",
                      static_cast<double>(row.unwritten) / MiB);
    }
    std::printf("%-38s %-10s %12s %7.1f %9.1f %9s  %s\n", row.name, row.landedIn, seconds,
                static_cast<double>(row.dirty) / MiB, static_cast<double>(row.writeback) / MiB,
                unwritten, row.note.c_str());
}

int bench() {
    std::printf("Volumes throttled to %lld MiB/s write and read (cgroup v1 blkio); Abort lands "
                "%lld ms after the moment is reached. Dirty and Writeback: the largest of "
                "/proc/meminfo during the run, sampled every 20 ms, in MiB, machine-wide; "
                "Unwritten: the most "
                "the run's first file ran ahead of the device's writes, in MiB.\n\n",
                static_cast<long long>(BytesPerSecond / MiB),
                static_cast<long long>(AbortDelay.count()));
    std::printf("%-38s %-10s %12s %7s %9s %9s  %s\n", "stop", "landed in", "to return", "Dirty",
                "Writeback", "Unwritten", "note");
    {
        DirtySampler idle;
        std::this_thread::sleep_for(500ms);
        printRow({"(idle, before the runs)",
                  std::nullopt,
                  "-",
                  idle.largestDirtyBytes(),
                  idle.largestWritebackBytes(),
                  {}});
    }
    ThrottledVolume volume(VolumeBytes, BytesPerSecond, BytesPerSecond);
    std::printf("%-38s read-ahead of %s: %s KiB\n", "", volume.loopDevice().c_str(),
                readAheadKib(volume.loopDevice()).c_str());
    printRow(engineCycle(volume));
    printRow(engineFlush(volume));
    printRow(engineVerify(volume));
    printRow(engineRereads());
    printRow(cliCycle(volume));
    printRow(cliVerify(volume));
    return 0;
}

} // namespace

int main() {
    return runBench("stop bench", bench);
}
