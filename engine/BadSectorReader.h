#pragma once

#include "FileService.h"

#include <cstdint>
#include <functional>

// Reads blocks that failed as one chunk again from the medium, a 4 KiB sector at a time and the
// 512-byte blocks of a failing sector one by one: a bad sector then fails only its own blocks,
// and the healthy rest of the chunk costs a few reads. Blocks are 512-byte indexes in the file.
class BadSectorReader {
public:
    struct Listener {
        // Called before each read but the first; false ends the reading.
        std::function<bool(std::int64_t block)> pause;
        // The block's bytes as the medium gave them.
        std::function<void(std::int64_t block, const std::uint8_t* data)> read;
        // The block could not be read; false ends the reading.
        std::function<bool(std::int64_t block, int code)> failed;
    };

    explicit BadSectorReader(TestFile& file) : file_(file) {}

    // Reads blocks [first, first + count); false when a listener ended it.
    bool reread(std::int64_t first, std::int64_t count, const Listener& listener);

private:
    bool rereadBlocks(std::int64_t first, std::int64_t count, const Listener& listener);

    TestFile& file_;
};
