/*
 * Decodes the little-endian buffer that FSCTL_GET_RETRIEVAL_POINTERS writes into byte extents,
 * refusing any answer whose positions would not fit a 64-bit byte offset, and checks that a list
 * of extents lays a file's bytes out with no gap. The returned nextVcn is where a further answer
 * of the same file would start.
 */
#include "RetrievalPointers.h"

#include <limits>

namespace {

constexpr std::size_t HeaderBytes = 16; // the count, its padding and the starting VCN
constexpr std::size_t RunBytes = 16;
constexpr std::int64_t NoCluster = -1;

// Assembles eight bytes, least significant first, so the result depends neither on the host's byte
// order nor on the buffer's alignment.
std::int64_t int64At(const std::uint8_t* buffer, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{buffer[offset + i]} << (8 * i);
    }
    return static_cast<std::int64_t>(value);
}

std::uint32_t uint32At(const std::uint8_t* buffer) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= std::uint32_t{buffer[i]} << (8 * i);
    }
    return value;
}

} // namespace

std::optional<ClusterRuns> parseRetrievalPointers(const std::uint8_t* buffer, std::size_t bytes,
                                                  std::int64_t startingVcn,
                                                  std::int64_t clusterBytes) {
    // The header's VCN at byte 8 must be the one asked for; otherwise the buffer maps some other
    // stretch of the file.
    if (bytes < HeaderBytes || clusterBytes <= 0 || int64At(buffer, 8) != startingVcn) {
        return std::nullopt;
    }
    const std::uint32_t count = uint32At(buffer);
    // Divides rather than multiplies, so a huge count cannot overflow; e.g. 40 bytes hold one
    // 16-byte run after the header, so a count of 2 is refused.
    if ((bytes - HeaderBytes) / RunBytes < count) {
        return std::nullopt;
    }
    // Clusters beyond this one have no byte offset that fits.
    const std::int64_t lastCluster = std::numeric_limits<std::int64_t>::max() / clusterBytes;
    ClusterRuns runs{{}, startingVcn};
    for (std::uint32_t run = 0; run < count; ++run) {
        const std::size_t at = HeaderBytes + run * RunBytes;
        const std::int64_t nextVcn = int64At(buffer, at);
        const std::int64_t lcn = int64At(buffer, at + 8);
        // Each run must end past the previous one, and its last cluster must stay within
        // lastCluster, so the multiplications below cannot overflow. E.g. a run from VCN 0 to 4 at
        // LCN 100 with 4096-byte clusters gives logical 0, volume 409600, length 16384.
        if (nextVcn <= runs.nextVcn || nextVcn > lastCluster || lcn < NoCluster ||
            lcn > lastCluster - (nextVcn - runs.nextVcn)) {
            return std::nullopt;
        }
        // A run with LCN -1 gets no extent but still advances nextVcn, so the next extent's
        // logical offset stays right.
        if (lcn != NoCluster) {
            runs.extents.push_back({runs.nextVcn * clusterBytes, lcn * clusterBytes,
                                    (nextVcn - runs.nextVcn) * clusterBytes});
        }
        runs.nextVcn = nextVcn;
    }
    return runs;
}

bool extentsCoverFile(const std::vector<VolumeExtent>& extents, std::int64_t fileBytes,
                      std::int64_t clusterBytes) {
    std::int64_t covered = 0;
    for (const VolumeExtent& extent : extents) {
        // A run left out, or one out of order, shows as a logical offset that differs from the
        // bytes covered so far.
        if (extent.logical != covered) {
            return false;
        }
        covered += extent.length;
    }
    // fileBytes is rounded up to whole clusters; e.g. 5000 bytes with 4096-byte clusters must be
    // covered by exactly 8192.
    return clusterBytes > 0 &&
           covered == (fileBytes + clusterBytes - 1) / clusterBytes * clusterBytes;
}
