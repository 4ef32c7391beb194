/*
 * Collects the device id and size of each mount root by first starting every read on the shared
 * MountCalls workers and only then waiting on the answers. The reads therefore overlap and share
 * one deadline. Each read runs stat and statvfs on the path, and a failed call leaves that field
 * at its default.
 */
#include "MountRoots.h"

#include "MountCalls.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <utility>

namespace {

MountRootFigures figuresOf(const std::string& mountPath) {
    MountRootFigures figures;
    struct stat root {};
    if (::stat(mountPath.c_str(), &root) == 0) {
        figures.deviceId = static_cast<std::uint64_t>(root.st_dev);
    }
    struct statvfs volume {};
    if (::statvfs(mountPath.c_str(), &volume) == 0) {
        // For example, 1000000 blocks of 4096 bytes give 4096000000 bytes.
        figures.totalBytes =
            static_cast<std::int64_t>(volume.f_blocks) * static_cast<std::int64_t>(volume.f_frsize);
    }
    return figures;
}

} // namespace

MountRoots readMountRoots(const std::vector<std::string>& mountPaths,
                          std::chrono::steady_clock::time_point deadline) {
    std::vector<std::pair<std::string, std::shared_ptr<MountAnswer<MountRootFigures>>>> started;
    for (const std::string& mountPath : mountPaths) {
        started.emplace_back(mountPath,
                             MountCalls::shared().start<MountRootFigures>(
                                 mountPath, [mountPath] { return figuresOf(mountPath); }));
    }
    MountRoots roots;
    // All waits use the same time point, so a hung mount costs at most the one deadline rather
    // than one wait per path; a null answer from start is skipped.
    for (const auto& [mountPath, answer] : started) {
        if (!answer) {
            continue;
        }
        if (std::optional<MountRootFigures> figures = answer->waitUntil(deadline)) {
            roots.emplace(mountPath, *figures);
        }
    }
    return roots;
}
