#include "DriveFileNames.h"

#include <filesystem>
#include <set>

std::vector<std::string> driveFilePaths(const std::string& folder,
                                        const std::vector<DriveDescription>& drives,
                                        const std::string& extension) {
    std::set<std::string> taken;
    std::vector<std::string> paths;
    for (const DriveDescription& drive : drives) {
        std::string name = drive.label.empty() ? std::string{drive.letter} : drive.label;
        for (char& c : name) {
            if (c == '/' || c == '\0') {
                c = '_';
            }
        }
        if (name.front() == '.' || !taken.insert(name).second) {
            name += std::string{'-', drive.letter};
            taken.insert(name);
        }
        paths.push_back((std::filesystem::path(folder) / (name + extension)).native());
    }
    return paths;
}
