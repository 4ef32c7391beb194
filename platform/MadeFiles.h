#pragma once

#include "engine/ResultCodes.h"

#include <string>
#include <vector>

// What every system's reserved files do with the list of files they made, whose Made records
// each have a name.

// The names of the files made.
template <typename Made> std::vector<std::string> namesOf(const std::vector<Made>& made) {
    std::vector<std::string> names;
    for (const Made& file : made) {
        names.push_back(file.name);
    }
    return names;
}

// Ends every file made with remove(file), then close(file), each giving a result code, and
// forgets them all; the code of the first failure (the removal's where a file's removal and close
// both failed), 0 when all went.
template <typename Made, typename Remove, typename Close>
int removeEach(std::vector<Made>& made, Remove remove, Close close) {
    int first = ResultCode::Success;
    for (const Made& file : made) {
        const int removed = remove(file);
        const int closed = close(file);
        if (first == ResultCode::Success) {
            first = removed != ResultCode::Success ? removed : closed;
        }
    }
    made.clear();
    return first;
}
