#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Calls visit with each entry of folder (not "." and ".."), its name in UTF-8; stops when visit
// gives false. 0, or the result code of a folder that cannot be read.
int forEachEntry(
    const std::string& folder,
    const std::function<bool(const WIN32_FIND_DATAW& entry, const std::string& name)>& visit);
