/*
 * Works on path strings only. driveHolding picks the drive with the longest mount path that holds
 * the path. folderChain splits the part below the root into growing prefixes, one per folder.
 * sortIgnoringCase orders names for both lists.
 */
#include "FolderPaths.h"

#include "platform/Folders.h"

#include <QString>

#include <algorithm>

namespace {

bool endsWithSeparator(std::string_view path) {
    return !path.empty() && isPathSeparator(path.back());
}

bool holds(std::string_view root, std::string_view path) {
    if (root == path) {
        return true;
    }
    // A root ("/", "C:\\") ends with its separator; any other folder is followed by one.
    const std::size_t below = endsWithSeparator(root) ? root.size() - 1 : root.size();
    // Root "/media" holds "/media/stick" (the '/' at index 6) but not "/mediax". Root "/" checks
    // index 0.
    return path.size() > root.size() && path.starts_with(root) && isPathSeparator(path[below]);
}

std::size_t nextSeparator(std::string_view path, std::size_t from) {
    while (from < path.size() && !isPathSeparator(path[from])) {
        ++from;
    }
    return from;
}

} // namespace

const Drive* driveHolding(const DriveTable& drives, std::string_view path) {
    const Drive* deepest = nullptr;
    for (const Drive& drive : drives.drives()) {
        if (holds(drive.mountPath, path) &&
            (deepest == nullptr || drive.mountPath.size() > deepest->mountPath.size())) {
            deepest = &drive;
        }
    }
    return deepest;
}

std::vector<std::string> folderChain(std::string_view root, std::string_view path) {
    std::vector<std::string> chain{std::string(root)};
    // Skips the separator after a root without one. Root "/media/stick" and path
    // "/media/stick/a/b" give "/media/stick/a" and then "/media/stick/a/b".
    std::size_t at = endsWithSeparator(root) ? root.size() : root.size() + 1;
    while (at < path.size()) {
        const std::size_t end = nextSeparator(path, at);
        // An empty segment, as between two separators, adds no entry.
        if (end > at) {
            chain.emplace_back(path.substr(0, end));
        }
        at = end + 1;
    }
    return chain;
}

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!endsWithSeparator(path)) {
        path += pathSeparator();
    }
    path += name;
    return path;
}

std::string leafName(std::string_view path) {
    std::size_t start = path.size();
    // "/a/b" gives "b"; for "/" or "C:\" start stays at the end, and the whole path is returned.
    while (start > 0 && !isPathSeparator(path[start - 1])) {
        --start;
    }
    return start == path.size() ? std::string(path) : std::string(path.substr(start));
}

void sortIgnoringCase(std::vector<std::string>& names) {
    struct Keyed {
        QString key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        // Members are set in order, so key is built from name before name is moved out.
        keyed.push_back({QString::fromStdString(name), std::move(name)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = QString::compare(a.key, b.key, Qt::CaseInsensitive);
        // Names equal without case, such as "A" and "a", fall back to byte order, so "A" comes
        // first.
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = std::move(keyed[i].name);
    }
}
