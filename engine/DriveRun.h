#pragma once

#include "CapacityFigures.h"
#include "FileService.h"
#include "QuickCheck.h"
#include "RunProgress.h"
#include "RunSettings.h"
#include "RunWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class RunKind {
    Plain,    // every block written with 0x00 and 0xFF and read back
    Capacity, // every block with content of its own, read back once all are written
    Quick,    // samples over free space reserved without writing it
};

// What the quick check found besides its samples. Sizes are bytes.
struct QuickFindings {
    QuickResult result;
    int reserveCode = 0; // the free space could not be reserved (NotReady: not even read)
    std::int64_t claimedBytes = 0;
    bool deviceOffsets = true;      // positions are device offsets, else allocation order
    std::int64_t slack = 0;         // how far a device offset may lie above its position
    std::int64_t spanBytes = 0;     // the reserved space the samples were spread over
    std::int64_t reservedBytes = 0; // the free space held, less than the span where it has gaps
    std::int64_t pushBytes = 0;     // written after the samples to push the drive's cache out
    int removeCode = 0;             // its files could not all be removed: the first failure
    std::vector<std::string> leftBehind; // and these were left
};

// What a run came to at its end.
struct RunResult {
    RunKind kind = RunKind::Plain;
    RunFigures figures;       // the last the progress was given
    CapacityFigures capacity; // kind Capacity
    QuickFindings quick;      // kind Quick
};

// One run on one drive, of any kind. It takes the drive from its window when it starts, hears a
// stop through the window's stop flag (Abort, Quit, a signal), gives its numbers to its progress
// as it goes and its result at the end.
class DriveRun {
public:
    virtual ~DriveRun() = default;
    // Runs to the end on the calling thread; throws IoException when a test file cannot be
    // created or closed.
    virtual void execute() = 0;
    virtual RunResult result() const = 0;
};

// What a run works with. progress may be nullptr.
struct RunSeat {
    RunWindow& window;
    FileService& files;
    TimeTextSource timeText;
    RunProgress* progress = nullptr;
    RunClock clock = std::chrono::steady_clock::now;
};
