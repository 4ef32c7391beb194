#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct FileCount {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    bool complete = true; // false when the count stopped at its limit
};

// Calls visit with the path and size of each regular file under root on root's own file system
// (no other mounts, no links followed), leaving out files at the top level whose name
// skipTopLevel accepts, until visit gives false. Folders that cannot be read are passed over.
void forEachFile(const std::string& root,
                 const std::function<bool(std::string_view name)>& skipTopLevel,
                 const std::function<bool(const std::string& path, std::int64_t bytes)>& visit);

// The files forEachFile finds. Stops after limit files, so that a full system disk is not
// walked whole.
FileCount countFiles(const std::string& root,
                     const std::function<bool(std::string_view name)>& skipTopLevel,
                     std::int64_t limit);
