#include "BadSectorReader.h"

#include "ResultCodes.h"
#include "RunSettings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::int64_t SectorBlocks = 8;

} // namespace

// The sectors are read last first and reported first to last. A FUSE daemon reads its device
// through the system's cache, which reads ahead of a rising run of reads in large pages that fail
// whole; reading downwards keeps each of its reads to the sector asked for.
bool BadSectorReader::reread(std::int64_t first, std::int64_t count, const Listener& listener) {
    const std::int64_t sectors = (count + SectorBlocks - 1) / SectorBlocks;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count * BlockBytes));
    std::vector<int> codes(static_cast<std::size_t>(sectors));
    for (std::int64_t s = sectors - 1; s >= 0; --s) {
        const std::int64_t start = first + s * SectorBlocks;
        const std::int64_t blocks = std::min(SectorBlocks, first + count - start);
        if (s != sectors - 1 && !listener.pause(start)) {
            return false;
        }
        codes[static_cast<std::size_t>(s)] =
            file_.readFromMedium(start * BlockBytes, data.data() + (start - first) * BlockBytes,
                                 static_cast<std::size_t>(blocks * BlockBytes));
    }
    for (std::int64_t s = 0; s < sectors; ++s) {
        const std::int64_t start = first + s * SectorBlocks;
        const std::int64_t blocks = std::min(SectorBlocks, first + count - start);
        if (codes[static_cast<std::size_t>(s)] != ResultCode::Success) {
            if (!rereadBlocks(start, blocks, listener)) {
                return false;
            }
            continue;
        }
        for (std::int64_t i = 0; i < blocks; ++i) {
            listener.read(start + i, data.data() + (start - first + i) * BlockBytes);
        }
    }
    return true;
}

bool BadSectorReader::rereadBlocks(std::int64_t first, std::int64_t count,
                                   const Listener& listener) {
    std::array<std::uint8_t, BlockBytes> block{};
    for (std::int64_t at = first; at < first + count; ++at) {
        if (!listener.pause(at)) {
            return false;
        }
        const int code = file_.readFromMedium(at * BlockBytes, block.data(), block.size());
        if (code == ResultCode::Success) {
            listener.read(at, block.data());
        } else if (!listener.failed(at, code)) {
            return false;
        }
    }
    return true;
}
