#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A stretch of a file and where it lies on its device, in bytes.
struct FileExtent {
    std::int64_t logical = 0;
    std::int64_t physical = 0;
    std::int64_t length = 0;
};

// The extents of the open file fd as its file system reports them (FIEMAP, no privileges
// needed), in file order, leaving out any whose device place is not known yet; nullopt where the
// file system cannot tell.
std::optional<std::vector<FileExtent>> fileExtentMap(int fd);
