#pragma once

#include "DriveTest.h"

// The capacity test as a drive test's engine, with a run id of its own each time it runs.
std::function<void(RunWindow&, FileService&, const TimeTextSource&, RunProgress&)> capacityEngine();
