/*
 * Fingerprints files: sampledBlocksHash runs FNV-1a over blocks spread evenly across a file, and
 * fingerprintFiles gathers fingerprintOf for each file forEachFile visits until the deadline.
 */
#include "FileFingerprints.h"

#include "DriveContents.h"

#include <array>

namespace {

constexpr std::int64_t SampleBlockBytes = 4096;

// FNV-1a over the bytes, continued from hash.
std::uint64_t hashed(std::uint64_t hash, const std::uint8_t* data, std::int64_t bytes) {
    for (std::int64_t i = 0; i < bytes; ++i) {
        hash = (hash ^ data[i]) * 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

std::optional<std::uint64_t> sampledBlocksHash(
    std::int64_t size,
    const std::function<std::int64_t(std::int64_t offset, std::uint8_t* data, std::int64_t bytes)>&
        read) {
    // Blocks round up, so 4097 bytes make 2 blocks; an empty file reads nothing and keeps the
    // starting hash.
    const std::int64_t blocks = (size + SampleBlockBytes - 1) / SampleBlockBytes;
    const std::int64_t count = std::min(blocks, SampledBlocks);
    std::array<std::uint8_t, SampleBlockBytes> data{};
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::int64_t i = 0; i < count; ++i) {
        // Picks run evenly from block 0 to the last block: with 200 blocks, pick i is i*199/63, so
        // pick 63 is block 199.
        const std::int64_t block = count == 1 ? 0 : i * (blocks - 1) / (count - 1);
        const std::int64_t got = read(block * SampleBlockBytes, data.data(), SampleBlockBytes);
        if (got < 0) {
            return std::nullopt;
        }
        // Only the bytes read are hashed, so a short last block counts only for its length.
        hash = hashed(hash, data.data(), got);
    }
    return hash;
}

std::vector<FileFingerprint>
fingerprintFiles(const std::string& root,
                 const std::function<bool(std::string_view name)>& skipTopLevel,
                 std::chrono::steady_clock::time_point deadline) {
    std::vector<FileFingerprint> prints;
    forEachFile(root, skipTopLevel, [&prints, deadline](const std::string& path, std::int64_t) {
        if (std::optional<FileFingerprint> print = fingerprintOf(path)) {
            prints.push_back(std::move(*print));
        }
        // The deadline is checked after each file, so the file in progress is always finished.
        return std::chrono::steady_clock::now() < deadline;
    });
    return prints;
}
