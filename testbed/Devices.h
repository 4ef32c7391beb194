#pragma once

#include "FaultyVolume.h"

#include <cstdint>
#include <string>
#include <vector>

// A RAM disk behind nbdkit's error and delay filters; filterParameters say what they do, e.g.
// "error-pread-rate=100%", "error-pread-file=<path>", "delay-write=100ms". None: a healthy disk.
DeviceSetup ramDisk(std::int64_t bytes, const std::vector<std::string>& filterParameters = {});

enum class BadSectors {
    LoseWrites, // writes there are lost without an error; reads give the old content
    FailReads,  // reads that touch them fail with EIO
};

// A disk whose bytes in [first, end) are bad as kind says. Its image lives in the scratch folder.
DeviceSetup stuckSectorsDisk(const std::string& scratchFolder, std::int64_t bytes,
                             std::int64_t first, std::int64_t end,
                             BadSectors kind = BadSectors::LoseWrites);

// A fake-capacity stick: it claims copies x realBytes, but every address wraps onto the real
// bytes, which live in an image in the scratch folder.
DeviceSetup wrappingDisk(const std::string& scratchFolder, std::int64_t realBytes, int copies);

// A fake-capacity stick as wrappingDisk, with a cache that holds the last cacheBytes written, first
// in first out, and answers reads where it holds the address: recent writes read back intact
// while the wrapped storage under them was overwritten since.
DeviceSetup cachedWrappingDisk(const std::string& scratchFolder, std::int64_t realBytes, int copies,
                               std::int64_t cacheBytes);
