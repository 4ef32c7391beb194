#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The block the runs write, read back and count in, whatever sector size the drive itself has.
constexpr std::int64_t BlockBytes = 512;
constexpr std::int64_t MaxBlocksPerFile = 4194304;

// The current local time of day in the locale's long time format.
using TimeTextSource = std::function<std::string()>;

struct RunSettings {
    std::int64_t maxBlocksPerFile = MaxBlocksPerFile;
    // Read every counted block again from the medium once a file's cycle has ended.
    bool verifyFromMedium = true;
    // Run the cycle over many blocks with one call each way where nothing fails; block by block
    // otherwise, with the same results.
    bool batched = true;
};
