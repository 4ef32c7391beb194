#pragma once

#include "platform/VolumeExtent.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One answer of Windows' FSCTL_GET_RETRIEVAL_POINTERS: a file's cluster runs from a VCN on.
struct ClusterRuns {
    std::vector<VolumeExtent> extents; // in bytes; runs that lie on no cluster left out
    std::int64_t nextVcn = 0;          // where the runs end, and a further answer starts
};

// Reads a RETRIEVAL_POINTERS_BUFFER of bytes as the call wrote it (little-endian): the run count
// (4 bytes, 4 of padding), the starting VCN, then each run's next VCN and LCN (8 bytes each; LCN
// -1 for a run on no cluster). nullopt when it is no map of the file from startingVcn: it starts
// elsewhere, is shorter than its count, a run does not rise, or a position is out of range.
std::optional<ClusterRuns> parseRetrievalPointers(const std::uint8_t* buffer, std::size_t bytes,
                                                  std::int64_t startingVcn,
                                                  std::int64_t clusterBytes);

// True when extents, in file order, lay the file's first fileBytes on the volume without a gap,
// in whole clusters of clusterBytes.
bool extentsCoverFile(const std::vector<VolumeExtent>& extents, std::int64_t fileBytes,
                      std::int64_t clusterBytes);
