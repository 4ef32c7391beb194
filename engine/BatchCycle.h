#pragma once

#include "FileService.h"

#include <cstdint>
#include <vector>

// The block cycle over many blocks with one call each way: 0x00 is written to every block of
// the batch, read back and compared block by block, then 0xFF likewise. It logs nothing: when an
// operation fails it says so, and the caller runs the batch again block by block, which reports
// every error at its own block. Blocks are 512-byte indexes in the file.
class BatchCycle {
public:
    static constexpr std::int64_t MaxBlocks = 512;

    explicit BatchCycle(TestFile& file);

    // The four stages of a block's cycle, in their order.
    enum Stage { FirstWrite, FirstRead, SecondWrite, SecondRead, Done };

    // Runs the cycle over blocks [first, first + count), count at most MaxBlocks: Done, or the
    // stage whose operation failed or fell short; the stages before it went well.
    Stage run(std::int64_t first, std::int64_t count);
    // For the i-th block of the last batch that completed: whether it read back wrong after the
    // first and after the second write.
    bool firstMismatch(std::int64_t i) const { return firstMismatch_[static_cast<std::size_t>(i)]; }
    bool secondMismatch(std::int64_t i) const {
        return secondMismatch_[static_cast<std::size_t>(i)];
    }

private:
    Stage pass(Stage write, std::int64_t offset, std::int64_t count,
               const std::vector<std::uint8_t>& pattern, std::vector<bool>& mismatches);

    TestFile& file_;
    std::vector<std::uint8_t> zeros_;
    std::vector<std::uint8_t> ones_;
    std::vector<std::uint8_t> readBack_;
    std::vector<bool> firstMismatch_;
    std::vector<bool> secondMismatch_;
};
