#pragma once

#include "engine/DriveRun.h"
#include "results/RunRecorder.h"

#include <cstdint>
#include <string>

// The colours of the map, for a light or a dark background.
enum class MapTheme { Light, Dark };

// What a map of one drive's run is drawn from. The recorder may belong to a run still going.
struct MapSubject {
    const RunRecorder* recorder = nullptr;
    const RunResult* result = nullptr; // nullptr while the run goes on
    // From the first test file's start to the end of the drive's free space when the run began.
    std::int64_t spaceBytes = 0;
    std::string heading;           // the verdict line once the run has ended, else the drive's name
    RunKind kind = RunKind::Plain; // what is running while result is nullptr
};

// The map as SVG text: a picture that scales to any size, the same in a file and in the window.
// It shows write and read-back speed per zone, the failed blocks by kind at their places, the
// capacity test's real capacity and the quick check's usable-capacity bounds. The recorder may
// be read while its run goes on, from another thread.
std::string driveMapSvg(const MapSubject& subject, MapTheme theme);
