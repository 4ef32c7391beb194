/*
 * Gives the system folder, the home folder and the device holding a path, using stat, the
 * environment and the password database.
 */
#include "platform/PathDevice.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

std::string systemFolder() {
    return "/";
}

std::optional<std::uint64_t> deviceIdOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_dev);
}

std::string homeFolder() {
    // An empty HOME counts as unset; the real user id's password entry is used next, and an empty
    // string when neither gives a folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir)
                                                        : std::string();
}
