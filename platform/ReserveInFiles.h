#pragma once

#include "engine/ResultCodes.h"

#include <algorithm>
#include <cstdint>

// Reserves bytes in new files of at most maxFileBytes each: makeFile() makes the next file, and
// fill(fileBytes) reserves its space. A volume that runs full while filling (DiskFull) ends the
// reserve early, keeping what it gave; any other failure's code ends it and is returned.
template <typename MakeFile, typename Fill>
int reserveInFiles(std::int64_t bytes, std::int64_t maxFileBytes, MakeFile makeFile, Fill fill) {
    for (std::int64_t left = bytes; left > 0;) {
        const std::int64_t fileBytes = std::min(left, maxFileBytes);
        if (const int code = makeFile(); code != ResultCode::Success) {
            return code;
        }
        if (const int code = fill(fileBytes); code == ResultCode::DiskFull) {
            break;
        } else if (code != ResultCode::Success) {
            return code;
        }
        left -= fileBytes;
    }
    return ResultCode::Success;
}
