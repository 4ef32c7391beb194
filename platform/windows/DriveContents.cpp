#include "platform/DriveContents.h"

#include "FolderEntries.h"

#include <vector>

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

// Folders are walked breadth first; reparse points (links, junctions, other volumes mounted in
// a folder) are not entered, so the count stays on the drive's own volume. The system's own
// entries ("System Volume Information", "$RECYCLE.BIN") are no files of the user's.
void walk(const std::string& root, const std::function<bool(std::string_view)>& skipTopLevel,
          std::int64_t limit, FileCount& count) {
    std::vector<std::pair<std::string, bool>> folders{{root, true}};
    for (std::size_t next = 0; next < folders.size() && count.complete; ++next) {
        const auto [folder, topLevel] = folders[next];
        forEachEntry(folder, [&](const WIN32_FIND_DATAW& entry, const std::string& name) {
            const DWORD attributes = entry.dwFileAttributes;
            if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_SYSTEM)) != 0) {
                return true;
            }
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                folders.emplace_back(joined(folder, name), false);
                return true;
            }
            if (topLevel && skipTopLevel(name)) {
                return true;
            }
            ++count.files;
            count.bytes += static_cast<std::int64_t>(
                (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32U) | entry.nFileSizeLow);
            count.complete = count.files < limit;
            return count.complete;
        });
    }
}

} // namespace

FileCount countFiles(const std::string& root,
                     const std::function<bool(std::string_view name)>& skipTopLevel,
                     std::int64_t limit) {
    FileCount count;
    walk(root, skipTopLevel, limit, count);
    return count;
}
