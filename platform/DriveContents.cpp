/*
 * Counts the files and bytes under a root by walking it with forEachFile.
 */
#include "DriveContents.h"

FileCount countFiles(const std::string& root,
                     const std::function<bool(std::string_view name)>& skipTopLevel,
                     std::int64_t limit) {
    FileCount count;
    forEachFile(root, skipTopLevel, [&count, limit](const std::string&, std::int64_t bytes) {
        ++count.files;
        count.bytes += bytes;
        // With limit 3, the third file sets complete to false and stops the walk.
        count.complete = count.files < limit;
        return count.complete;
    });
    return count;
}
