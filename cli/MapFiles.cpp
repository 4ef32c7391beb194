#include "MapFiles.h"

#include "DriveFileNames.h"
#include "OutputFolder.h"
#include "Utf8Path.h"
#include "platform/SystemErrors.h"

#include <cerrno>
#include <filesystem>

namespace {

bool namesFolder(const std::string& argument) {
    std::error_code error;
    return argument.ends_with('/') || std::filesystem::is_directory(pathOfUtf8(argument), error);
}

} // namespace

std::vector<std::string> mapPaths(const std::string& argument,
                                  const std::vector<DriveDescription>& drives) {
    if (!namesFolder(argument)) {
        return {argument};
    }
    return driveFilePaths(argument, drives, ".svg");
}

bool MapFiles::open(const std::string& argument, const std::vector<DriveDescription>& drives,
                    const std::function<void(const std::string&)>& say) {
    if (namesFolder(argument)) {
        if (const std::string why = makeOutputFolder(argument); !why.empty()) {
            say("the map folder " + argument + " cannot be made (" + why + ")");
            return false;
        }
    }
    paths_ = mapPaths(argument, drives);
    for (const std::string& path : paths_) {
        files_.emplace_back(std::fopen(path.c_str(), "w"));
        if (!files_.back()) {
            say("the map " + path + " cannot be written (" + systemErrorText(errno) + ")");
            return false;
        }
    }
    return true;
}

bool MapFiles::write(const std::vector<std::unique_ptr<TextSession>>& tests,
                     const std::function<void(const std::string&)>& say) {
    bool written = true;
    for (std::size_t i = 0; i < files_.size() && i < tests.size(); ++i) {
        const std::string svg = driveMapSvg(tests[i]->mapSubject(), MapTheme::Light);
        std::FILE* file = files_[i].get();
        if (std::fwrite(svg.data(), 1, svg.size(), file) != svg.size() || std::fflush(file) != 0) {
            say("the map " + paths_[i] + " could not be written in full");
            written = false;
        }
    }
    return written;
}
