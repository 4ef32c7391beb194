/*
 * Makes only the last missing folder of a path for logs or maps, giving an empty string when it is
 * there and a reason otherwise.
 */
#include "OutputFolder.h"

#include "Utf8Path.h"

#include <filesystem>
#include <system_error>

std::string makeOutputFolder(const std::string& folder) {
    std::filesystem::path path = pathOfUtf8(folder);
    if (!path.has_filename()) {
        path = path.parent_path(); // "logs/" names the folder logs
    }
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return {};
    }
    // A bare name such as "logs" has no parent path, so the current folder is checked instead.
    const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(parent, error)) {
        return "its parent folder " + utf8OfPath(parent) + " does not exist";
    }
    std::filesystem::create_directory(path, error);
    return error ? error.message() : std::string{};
}
