/*
 * Classifies the answer to FSCTL_GET_RETRIEVAL_POINTERS on a drive's root folder, then decides
 * from it and the volume-management privilege whether the quick check can reserve free space by
 * extents, giving the user's reason when it cannot.
 */
#include "WindowsReserveRules.h"

#include "RetrievalPointers.h"

namespace {

constexpr unsigned long InvalidFunction = 1;         // ERROR_INVALID_FUNCTION
constexpr unsigned long NotSupported = 50;           // ERROR_NOT_SUPPORTED
constexpr unsigned long InvalidDeviceRequest = 1168; // ERROR_INVALID_DEVICE_REQUEST
constexpr unsigned long MoreData = 234;              // ERROR_MORE_DATA: a map, in parts

} // namespace

ClusterMapAnswer clusterMapAnswerOf(bool succeeded, unsigned long error, const std::uint8_t* buffer,
                                    std::size_t bytes, std::int64_t clusterBytes) {
    // ERROR_MORE_DATA still leaves a first part in the buffer, so it is parsed like a success; an
    // answer that fails to parse, or holds no run from VCN 0, is Malformed.
    if (succeeded || error == MoreData) {
        const std::optional<ClusterRuns> runs =
            parseRetrievalPointers(buffer, bytes, 0, clusterBytes);
        return runs && runs->nextVcn > 0 ? ClusterMapAnswer::Map : ClusterMapAnswer::Malformed;
    }
    if (error == InvalidFunction || error == NotSupported || error == InvalidDeviceRequest) {
        return ClusterMapAnswer::Unsupported;
    }
    // Any other error belongs to the folder, not to the call, and does not rule the way out.
    return ClusterMapAnswer::NoMap;
}

ReserveChoice windowsReserveChoice(bool managesVolumes, ClusterMapAnswer rootMap) {
    if (!managesVolumes) {
        return {std::nullopt, "the quick check reserves the drive's free space without writing "
                              "it, which on Windows needs the privilege to manage volumes "
                              "(an administrator's), and this account does not hold it"};
    }
    switch (rootMap) {
    // NoMap is accepted too: the call is supported, only this folder gave no map.
    case ClusterMapAnswer::Map:
    case ClusterMapAnswer::NoMap:
        return {ReserveWay::Extents, {}};
    case ClusterMapAnswer::Unsupported:
        return {std::nullopt, "the drive's file system does not tell where a file's clusters "
                              "lie, so the quick check cannot know where its samples are"};
    case ClusterMapAnswer::Malformed:
        break;
    }
    return {std::nullopt, "this system answers the question where a file's clusters lie with no "
                          "map (as Wine does), so the quick check cannot know where its samples "
                          "are"};
}
