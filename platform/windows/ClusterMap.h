#pragma once

#include "platform/windows/portable/RetrievalPointers.h"
#include "platform/windows/portable/WindowsReserveRules.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// Where the clusters of the open file lie on its volume (FSCTL_GET_RETRIEVAL_POINTERS), in file
// order, in bytes of clusterBytes; nullopt when the system does not tell or its answer is no map.
std::optional<std::vector<VolumeExtent>> clusterMapOf(HANDLE file, std::int64_t clusterBytes);

// What the system answers when asked where the clusters of the folder root ("E:\") lie.
ClusterMapAnswer rootClusterMapAnswer(const std::string& root, std::int64_t clusterBytes);
