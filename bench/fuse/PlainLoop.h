#pragma once

#include "bench/BenchResult.h"

#include <string>

// A timed run, and of its seconds those spent flushing and reading back.
struct PhasedResult {
    BenchResult total;
    double verifySeconds = 0;
};

// The block cycle's traffic in 1 MiB calls, as fast as a program can move it: for each MiB of
// files (at most 2 GiB each) filling the folder's volume, 0x00 written and read back, then 0xFF
// written and read back; then for each file a flush, its cache dropped (and that of
// cachedDevice too, the block device under a FUSE volume, when not empty) and the whole file read
// back. Throws std::runtime_error when what is read differs from what was written.
PhasedResult plainLoop(const std::string& folder, const std::string& cachedDevice);
