/*
 * Runs a batch through two passes, 0x00 then 0xFF, each writing, reading back and comparing block
 * by block. All buffers are sized once for MaxBlocks blocks, so a batch allocates nothing. run
 * returns the first stage that fails, and the 0xFF pass runs only after the 0x00 pass gave Done.
 */
#include "BatchCycle.h"

#include "ResultCodes.h"
#include "RunSettings.h"

#include <cstring>

namespace {

constexpr auto BatchBytes = static_cast<std::size_t>(BatchCycle::MaxBlocks * BlockBytes);

} // namespace

BatchCycle::BatchCycle(TestFile& file)
    : file_(file), zeros_(BatchBytes, 0x00), ones_(BatchBytes, 0xFF), readBack_(BatchBytes),
      firstMismatch_(static_cast<std::size_t>(MaxBlocks)),
      secondMismatch_(static_cast<std::size_t>(MaxBlocks)) {}

BatchCycle::Stage BatchCycle::run(std::int64_t first, std::int64_t count) {
    const std::int64_t offset = first * BlockBytes;
    const Stage stage = pass(FirstWrite, offset, count, zeros_, firstMismatch_);
    return stage != Done ? stage : pass(SecondWrite, offset, count, ones_, secondMismatch_);
}

BatchCycle::Stage BatchCycle::pass(Stage write, std::int64_t offset, std::int64_t count,
                                   const std::vector<std::uint8_t>& pattern,
                                   std::vector<bool>& mismatches) {
    const auto bytes = static_cast<std::size_t>(count * BlockBytes);
    if (file_.write(offset, pattern.data(), bytes) != ResultCode::Success) {
        return write;
    }
    if (file_.read(offset, readBack_.data(), bytes) != ResultCode::Success) {
        // write + 1 names the read stage after that write: FirstWrite gives FirstRead, SecondWrite
        // gives SecondRead.
        return static_cast<Stage>(write + 1);
    }
    // Only the first count flags are set, one per block, compared over its own 512 bytes.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i * BlockBytes);
        mismatches[static_cast<std::size_t>(i)] =
            std::memcmp(readBack_.data() + at, pattern.data() + at,
                        static_cast<std::size_t>(BlockBytes)) != 0;
    }
    return Done;
}
