#include "BadSectorReader.h"

#include "ResultCodes.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int64_t BlockBytes = 512;
constexpr std::int64_t SectorBlocks = 8;

} // namespace

bool BadSectorReader::reread(std::int64_t first, std::int64_t count, const Listener& listener) {
    std::array<std::uint8_t, SectorBlocks * BlockBytes> sector{};
    const std::int64_t end = first + count;
    for (std::int64_t start = first; start < end; start += SectorBlocks) {
        const std::int64_t blocks = std::min(SectorBlocks, end - start);
        if (start != first && !listener.pause(start)) {
            return false;
        }
        const int code = file_.readFromMedium(start * BlockBytes, sector.data(),
                                              static_cast<std::size_t>(blocks * BlockBytes));
        if (code != ResultCode::Success) {
            if (!rereadBlocks(start, blocks, listener)) {
                return false;
            }
            continue;
        }
        for (std::int64_t i = 0; i < blocks; ++i) {
            listener.read(start + i, sector.data() + i * BlockBytes);
        }
    }
    return true;
}

bool BadSectorReader::rereadBlocks(std::int64_t first, std::int64_t count,
                                   const Listener& listener) {
    std::array<std::uint8_t, BlockBytes> block{};
    for (std::int64_t at = first; at < first + count; ++at) {
        if (at != first && !listener.pause(at)) {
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
