#pragma once

#include "PosixReservedFiles.h"
#include "engine/SampleSpace.h"

#include <cstdint>
#include <memory>

// Reserves reserveBytes of free space with fallocate, in new files whose unwritten extents the
// file system places and names by device offset (ext4), as a MappedSampleSpace whose lowest
// pushBytes take the push; a result code when it cannot.
int reserveExtentSpace(PosixReservedFiles& files, std::int64_t reserveBytes, std::int64_t pushBytes,
                       std::unique_ptr<SampleSpace>& space);
