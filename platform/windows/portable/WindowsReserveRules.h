#pragma once

#include "platform/QuickReservation.h"

#include <cstddef>
#include <cstdint>

// What Windows answered when asked where the clusters of a drive's root folder lie
// (FSCTL_GET_RETRIEVAL_POINTERS), before anything is written there.
enum class ClusterMapAnswer {
    Map,         // a map of the folder's clusters
    NoMap,       // an error of the folder, not of the call (no clusters of its own, no access)
    Unsupported, // the file system has no such call
    Malformed,   // a success that maps nothing (Wine answers so to every file)
};

// The answer of a call that succeeded or failed with error, having written bytes of buffer.
ClusterMapAnswer clusterMapAnswerOf(bool succeeded, unsigned long error, const std::uint8_t* buffer,
                                    std::size_t bytes, std::int64_t clusterBytes);

// Whether the quick check can reserve a Windows drive's free space without writing it: it needs
// the privilege to manage volumes (SetFileValidData) and the clusters' places on the volume.
ReserveChoice windowsReserveChoice(bool managesVolumes, ClusterMapAnswer rootMap);
