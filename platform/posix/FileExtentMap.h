#pragma once

#include "platform/VolumeExtent.h"

#include <optional>
#include <vector>

// The extents of the open file fd as its file system reports them (FIEMAP, no privileges
// needed), physical being the offset on the block device, in file order, leaving out any whose
// device place is not known yet; nullopt where the file system cannot tell.
std::optional<std::vector<VolumeExtent>> fileExtentMap(int fd);
