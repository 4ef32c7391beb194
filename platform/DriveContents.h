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

// The regular files under root on root's own file system (no other mounts, no links followed),
// leaving out files at the top level whose name skipTopLevel accepts. Folders that cannot be
// read are passed over. Stops after limit files, so that a full system disk is not walked whole.
FileCount countFiles(const std::string& root,
                     const std::function<bool(std::string_view name)>& skipTopLevel,
                     std::int64_t limit);
