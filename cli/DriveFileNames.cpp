#include "DriveFileNames.h"

#include "Utf8Path.h"

#include <filesystem>
#include <set>
#include <string_view>

namespace {

// Control bytes would reach a terminal that lists the folder; the rest no Windows file name holds,
// and the names are the same on both systems.
bool fitsFileName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7f &&
           std::string_view(R"(<>:"/\|?*)").find(c) == std::string_view::npos;
}

} // namespace

std::vector<std::string> driveFilePaths(const std::string& folder,
                                        const std::vector<DriveDescription>& drives,
                                        const std::string& extension) {
    std::set<std::string> taken;
    std::vector<std::string> paths;
    for (const DriveDescription& drive : drives) {
        std::string name = drive.label.empty() ? std::string{drive.letter} : drive.label;
        for (char& c : name) {
            if (!fitsFileName(c)) {
                c = '_';
            }
        }
        if (name.front() == '.' || !taken.insert(name).second) {
            name += std::string{'-', drive.letter};
            taken.insert(name);
        }
        paths.push_back(utf8OfPath(pathOfUtf8(folder) / pathOfUtf8(name + extension)));
    }
    return paths;
}
