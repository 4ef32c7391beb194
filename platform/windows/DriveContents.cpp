#include "platform/DriveContents.h"

#include "FolderEntries.h"

#include <vector>

namespace {

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

} // namespace

// Folders are walked breadth first; reparse points (links, junctions, other volumes mounted in
// a folder) are not entered, so the walk stays on the drive's own volume. The system's own
// entries ("System Volume Information", "$RECYCLE.BIN") are no files of the user's.
void forEachFile(const std::string& root,
                 const std::function<bool(std::string_view name)>& skipTopLevel,
                 const std::function<bool(const std::string& path, std::int64_t bytes)>& visit) {
    std::vector<std::pair<std::string, bool>> folders{{root, true}};
    bool going = true;
    for (std::size_t next = 0; next < folders.size() && going; ++next) {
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
            going = visit(
                joined(folder, name),
                static_cast<std::int64_t>((static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32U) |
                                          entry.nFileSizeLow));
            return going;
        });
    }
}
