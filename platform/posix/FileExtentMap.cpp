/*
 * Asks the file system, batch by batch, for the extents of an open file and keeps those with a
 * known place on the device, in file order.
 */
#include "FileExtentMap.h"

#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr std::uint32_t BatchExtents = 512;
constexpr std::uint32_t UnplacedFlags = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                        FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_NOT_ALIGNED |
                                        FIEMAP_EXTENT_DATA_INLINE | FIEMAP_EXTENT_DATA_TAIL;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

} // namespace

std::optional<std::vector<VolumeExtent>> fileExtentMap(int fd) {
    // One buffer holds the header and room for BatchExtents extents; calloc zeroes it, and a
    // failed allocation gives nullopt.
    const std::size_t bytes = sizeof(fiemap) + BatchExtents * sizeof(fiemap_extent);
    const std::unique_ptr<void, FreeDeleter> memory(std::calloc(1, bytes));
    auto* map = static_cast<fiemap*>(memory.get());
    if (map == nullptr) {
        return std::nullopt;
    }
    std::vector<VolumeExtent> extents;
    std::uint64_t start = 0;
    for (;;) {
        *map = {};
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // The sync flag writes back delayed data first, so its extents have a device place before
        // they are reported.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = BatchExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            return std::nullopt;
        }
        // No extents past start means the file is done, which is also how an empty file ends.
        if (map->fm_mapped_extents == 0) {
            return extents;
        }
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & UnplacedFlags) == 0) {
                extents.push_back({static_cast<std::int64_t>(extent.fe_logical),
                                   static_cast<std::int64_t>(extent.fe_physical),
                                   static_cast<std::int64_t>(extent.fe_length)});
            }
            // The next batch starts after the last extent seen, whether it was kept or left out.
            start = extent.fe_logical + extent.fe_length;
            if ((extent.fe_flags & FIEMAP_EXTENT_LAST) != 0) {
                return extents;
            }
        }
    }
}
