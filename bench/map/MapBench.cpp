/*
 * Times driveMapSvg on a synthetic run. feedRun drives a RunRecorder through writing, flushing and
 * verifying a 64 GiB drive in 4 GB files, with timings from a pace curve and a given number of
 * evenly spaced failures. main then draws the map twenty times, alternating light and dark themes,
 * and prints the median and fastest times with the zone count and SVG size. When given a folder,
 * it also writes one map of each theme there.
 */
#include "engine/RunSettings.h"
#include "map/DriveMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t GB = 1000LL * 1000 * 1000;
constexpr std::int64_t DriveBytes = 1024 * ZoneTimer::LargestZoneBytes; // 64 GiB: 1,024 zones
constexpr std::int64_t FileBytes = 4 * GB;
constexpr std::int64_t Step = 4 * 1024 * 1024;

// A drive whose pace sags in its middle, as worn flash does, in MB/s.
double paceAt(std::int64_t offset) {
    const double share = static_cast<double>(offset) / static_cast<double>(DriveBytes);
    // A bell-shaped dip centred at 60% of the drive. The pace is near 30 MB/s far from the centre
    // and 18 MB/s at 0.6. At 0.5 the exponent is -1, giving about 25.6 MB/s.
    return 30 - 12 * std::exp(-std::pow((share - 0.6) * 10, 2));
}

// Feeds a recorder a plain run over DriveBytes in files of FileBytes, with failures every so
// often: I/O errors and runs of mismatches.
void feedRun(RunRecorder& recorder, int failures) {
    std::int64_t base = 0;
    int file = 0;
    int failed = 0;
    // With 64 GiB and 3000 failures the spacing is about 22.9 MB. failures must be positive, or
    // this divides by zero.
    const std::int64_t failureSpacing = DriveBytes / failures;
    while (base < DriveBytes) {
        // The last file takes what remains. 64 GiB is about 68.7 GB, which gives seventeen files
        // of 4 GB and one of about 0.72 GB.
        const std::int64_t bytes = std::min(FileBytes, DriveBytes - base);
        recorder.fileStarted("/media/E/" + std::to_string(++file) + ".XXX");
        for (const RunPhase phase : {RunPhase::Writing, RunPhase::Verifying}) {
            // at walks 0, 4 MiB and onward up to bytes, then makes one more pass with at equal to
            // bytes. There next becomes bytes + 1, so the loop ends after that extra step.
            for (std::int64_t at = 0, next = 0; at <= bytes; at = next) {
                next = at == bytes ? bytes + 1 : std::min(at + Step, bytes);
                RunFigures figures;
                // In the writing phase the extra step reports Flushing. It moves no bytes, so
                // nothing is measured for it.
                figures.phase =
                    at == bytes && phase == RunPhase::Writing ? RunPhase::Flushing : phase;
                figures.fileNumber = file;
                figures.block = at / BlockBytes;
                // While verifying, the whole file counts as tested.
                figures.bytesTested = base + (phase == RunPhase::Writing ? at : bytes);
                figures.bytesVerified = base + (phase == RunPhase::Verifying ? at : 0);
                figures.bytesExpected = DriveBytes;
                recorder.progressed(figures);
                const std::int64_t moved = std::min(next, bytes) - at;
                // Verifying is modelled as three times as fast as writing at the same offset.
                const double seconds = static_cast<double>(moved) / 1e6 / paceAt(base + at) /
                                       (phase == RunPhase::Verifying ? 3 : 1);
                if (moved > 0) {
                    recorder.measured({phase, file, at, moved, seconds});
                }
                if (at == bytes && phase == RunPhase::Writing) {
                    recorder.fileEnded(bytes);
                }
            }
        }
        for (; failed < failures && (failed + 1) * failureSpacing < base + bytes; ++failed) {
            // Emits every failure whose offset falls before the end of the file just done. failed
            // carries over between files, so each failure is placed once and in order. Every third
            // failure, starting with the first, is one block with 1117 as the third argument; the
            // others span eight blocks with 0.
            BlockFailure failure =
                oneBlockFailed(file, ((failed + 1) * failureSpacing - base) / BlockBytes,
                               failed % 3 == 0 ? 1117 : 0);
            failure.blocks = failed % 3 == 0 ? 1 : 8;
            recorder.blocksFailed(failure);
        }
        base += bytes;
    }
}

} // namespace

int main(int argc, char** argv) {
    RunRecorder recorder;
    constexpr int Failures = 3000;
    feedRun(recorder, Failures);
    RunResult result;
    const MapSubject subject{&recorder, &result, DriveBytes,
                             "FAIL E: (/media/E): 68,719,476,736 bytes tested, 5,000 errors"};

    constexpr int Rounds = 20;
    std::vector<double> times;
    std::string svg;
    // The themes alternate so both are timed. The svg kept is the last round's, a dark one, since
    // round 19 is odd.
    for (int i = 0; i < Rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        svg = driveMapSvg(subject, i % 2 == 0 ? MapTheme::Light : MapTheme::Dark);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    // After sorting, index Rounds / 2 is the median (the upper of the two middle values for 20
    // rounds), and front is the fastest.
    std::printf("map of %zu zones of %lld bytes, %d failed-block entries: %zu bytes of SVG, "
                "drawn in %.2f ms (median of %d, fastest %.2f ms)\n",
                recorder.zones().size(), static_cast<long long>(recorder.zoneBytes()), Failures,
                svg.size(), times[times.size() / 2], Rounds, times.front());
    if (argc > 1) {
        for (const MapTheme theme : {MapTheme::Light, MapTheme::Dark}) {
            std::ofstream(std::string(argv[1]) +
                          (theme == MapTheme::Light ? "/map-light.svg" : "/map-dark.svg"))
                << driveMapSvg(subject, theme);
        }
    }
    return 0;
}
