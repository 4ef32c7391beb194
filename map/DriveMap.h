#pragma once

#include "MapScene.h"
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

// The map as a picture of shapes, the same in a file and in the window: write and read-back
// speed per zone, the failed blocks by kind at their places, the capacity test's real capacity,
// the quick check's samples and usable-capacity bounds. Its texts are laid out by the map font's
// metrics, none crossing another or the picture's edge; a long heading makes it taller. The
// recorder may be read while its run goes on, from another thread.
MapScene driveMapScene(const MapSubject& subject, MapTheme theme);

// The map as SVG text.
std::string driveMapSvg(const MapSubject& subject, MapTheme theme);
