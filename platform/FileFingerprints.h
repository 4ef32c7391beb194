#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a file looks like, enough to tell that the drive changed it under its file system: its
// size, when a program last wrote it (nanoseconds since the epoch) and a hash of blocks spread
// over it as the medium holds them.
struct FileFingerprint {
    std::string path;
    std::int64_t size = 0;
    std::int64_t modified = 0;
    std::uint64_t blocks = 0;

    bool operator==(const FileFingerprint&) const = default;
};

// The hash of up to SampledBlocks blocks of 4 KiB spread evenly over a file of size bytes, the
// last one among them; read gives the bytes at an offset (as many as there are, up to the count
// asked) or -1 when the medium fails. nullopt when a read failed.
constexpr std::int64_t SampledBlocks = 64;
std::optional<std::uint64_t> sampledBlocksHash(
    std::int64_t size,
    const std::function<std::int64_t(std::int64_t offset, std::uint8_t* data, std::int64_t bytes)>&
        read);

// The file's fingerprint now, its blocks read from the medium where the system lets them be;
// nullopt when it cannot be opened or read.
std::optional<FileFingerprint> fingerprintOf(const std::string& path);

// Fingerprints of the regular files under root as countFiles finds them, until deadline: a drive
// full of files is not read whole before its run.
std::vector<FileFingerprint>
fingerprintFiles(const std::string& root,
                 const std::function<bool(std::string_view name)>& skipTopLevel,
                 std::chrono::steady_clock::time_point deadline);
