#include "CachePush.h"

#include "engine/ResultCodes.h"
#include "engine/SectorContent.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int64_t PushChunk = 1024 * 1024;
// Sample content is of file 0; the push's parts count from here.
constexpr std::uint32_t FirstPushPart = 1;

} // namespace

int writePushPart(TestFile& file, std::int64_t offset, std::int64_t size, std::uint64_t runId,
                  std::uint32_t part) {
    std::vector<std::uint8_t> data(PushChunk);
    for (std::int64_t done = 0; done < size; done += PushChunk) {
        const auto bytes = static_cast<std::size_t>(std::min(PushChunk, size - done));
        // Numbered by their place in the file, so that a stretch written in steps has the
        // content it would have had in one.
        fillSectors(data.data(), bytes / BlockBytes, runId,
                    {FirstPushPart + part, static_cast<std::uint64_t>(offset + done) / BlockBytes});
        if (const int code = file.write(offset + done, data.data(), bytes);
            code != ResultCode::Success) {
            return code;
        }
    }
    return ResultCode::Success;
}
