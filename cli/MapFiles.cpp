/*
 * Decides where each drive's map goes, then writes the maps. open() checks the argument, makes the
 * folder when the argument names one, and opens every map file before any run starts, keeping
 * paths_ and files_ in step by index. write() later draws each test's map scene and writes it as
 * SVG or PNG, chosen by the file's name, to the file at the same index, so tests[i] is paired with
 * paths_[i].
 */
#include "MapFiles.h"

#include "DriveFileNames.h"
#include "OutputFolder.h"
#include "Utf8Path.h"
#include "map/SceneSvg.h"
#include "mappaint/HeadlessGui.h"
#include "mappaint/SceneImage.h"
#include "platform/SystemErrors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

namespace {

// A PNG is drawn at twice the picture's own size, sharp on a high-resolution screen too.
constexpr double PngScale = 2;

// A trailing '/' counts as a folder even when it does not exist yet; otherwise only an existing
// directory does, and a failed lookup reports an error code instead of throwing and counts as no
// folder.
bool namesFolder(const std::string& argument) {
    std::error_code error;
    return argument.ends_with('/') || std::filesystem::is_directory(pathOfUtf8(argument), error);
}

// Only the path's characters are lowered, so the ending must be given in lower case: "MAP.PNG"
// matches ".png", but an ending ".PNG" would never match anything.
bool endsIn(const std::string& path, std::string_view ending) {
    return path.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), path.rbegin(), [](char a, char b) {
               return a == static_cast<char>(std::tolower(static_cast<unsigned char>(b)));
           });
}

} // namespace

std::vector<std::string> mapPaths(const std::string& argument,
                                  const std::vector<DriveDescription>& drives) {
    if (!namesFolder(argument)) {
        // A plain file name gives one path however many drives there are.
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
    // Once made, the folder exists, so namesFolder is true here for every folder argument and only
    // file names reach the extension check.
    if (!namesFolder(argument) && !endsIn(argument, ".svg") && !endsIn(argument, ".png")) {
        say("the map " + argument + " must be named .svg or .png, or be a folder ending in '/'");
        return false;
    }
    paths_ = mapPaths(argument, drives);
    for (const std::string& path : paths_) {
        // Binary: a PNG must reach the file byte for byte, also where text mode turns \n into \r\n.
        files_.emplace_back(std::fopen(path.c_str(), "wb"));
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
    // Painting a PNG needs Qt's text and images, made here without a display.
    std::optional<HeadlessGui> gui;
    // The loop stops at the shorter list, so with a single map file and several tests only the
    // first test's map is written.
    for (std::size_t i = 0; i < files_.size() && i < tests.size(); ++i) {
        const MapScene scene = driveMapScene(tests[i]->mapSubject(), MapTheme::Light);
        std::string bytes;
        if (endsIn(paths_[i], ".png")) {
            // The headless GUI is made once, at the first PNG, and lives until write returns; runs
            // that write only SVGs never make it.
            if (!gui) {
                gui.emplace();
            }
            const QByteArray png = scenePng(scene, PngScale);
            bytes.assign(png.constData(), static_cast<std::size_t>(png.size()));
        } else {
            bytes = sceneSvg(scene);
        }
        std::FILE* file = files_[i].get();
        // An empty picture, a short write or a failed flush each count as a failure, and the loop
        // goes on to the other maps instead of stopping.
        if (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
            std::fflush(file) != 0) {
            say("the map " + paths_[i] + " could not be written in full");
            written = false;
        }
    }
    return written;
}
