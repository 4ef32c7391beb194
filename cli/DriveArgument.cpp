/*
 * Turns a drive argument into a Drive from the table and builds one line of explanation when it
 * names none. A lone letter, with or without its colon, is looked up by letter. Anything else is
 * matched against mount paths, first literally with trailing slashes removed, then after canonical
 * resolution.
 */
#include "DriveArgument.h"

#include "Utf8Path.h"

#include <filesystem>
#include <system_error>

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isLetterArgument(std::string_view argument) {
    return (argument.size() == 1 && isAsciiLetter(argument[0])) ||
           (argument.size() == 2 && isAsciiLetter(argument[0]) && argument[1] == ':');
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view withoutTrailingSlashes(std::string_view path) {
    // Keeps at least one character, so "/" and "///" both stay "/", the root's mount path.
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    return path;
}

const Drive* findByPath(const DriveTable& table, std::string_view argument) {
    if (const Drive* drive = table.findByMountPath(withoutTrailingSlashes(argument))) {
        return drive;
    }
    std::error_code error;
    // canonical follows symbolic links and "..", so a link to a mount point still finds the drive.
    // Any error, such as a path that does not exist, gives nullptr.
    const std::filesystem::path resolved = std::filesystem::canonical(pathOfUtf8(argument), error);
    return error ? nullptr : table.findByMountPath(utf8OfPath(resolved));
}

} // namespace

DriveChoice chooseDrive(const DriveTable& table, std::string_view argument) {
    if (isLetterArgument(argument)) {
        const char letter = upper(argument[0]);
        if (const Drive* drive = table.find(letter)) {
            return {drive, {}};
        }
        return {nullptr, std::string("no drive ") + letter + ": on this system"};
    }
    if (const Drive* drive = findByPath(table, argument)) {
        return {drive, {}};
    }
    std::error_code error;
    // Only a path the system reports as not found counts as missing. Any other status, including a
    // failed query, gets the "not the root folder" reason.
    const bool missing = std::filesystem::status(pathOfUtf8(argument), error).type() ==
                         std::filesystem::file_type::not_found;
    return {nullptr, "'" + std::string(argument) +
                         (missing ? "' does not exist" : "' is not the root folder of a drive")};
}
