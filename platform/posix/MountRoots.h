#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the drive table reads from a mount root itself.
struct MountRootFigures {
    std::optional<std::uint64_t> deviceId; // st_dev; nullopt when stat failed
    std::int64_t totalBytes = -1;          // f_blocks * f_frsize; -1 when statvfs failed
};

// Mount path to the figures of its root.
using MountRoots = std::map<std::string, MountRootFigures>;

// Reads the roots of all mountPaths at once, each on a worker (MountCalls.h), and waits for them
// until deadline. A root that has not answered by then, or whose read from an earlier call is
// still waiting, is left out; it is read again by a later call once that read has returned.
MountRoots readMountRoots(const std::vector<std::string>& mountPaths,
                          std::chrono::steady_clock::time_point deadline);
