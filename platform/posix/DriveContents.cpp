/*
 * Walks the regular files under root with nftw, handing each path and size to visit until visit
 * returns false. skipTopLevel drops, by name, the files lying directly in root. The two callbacks
 * reach nftw's callback through a thread_local pointer that is set only around the walk.
 */
#include "platform/DriveContents.h"

#include <ftw.h>

namespace {

struct Walk {
    const std::function<bool(std::string_view)>* skipTopLevel = nullptr;
    const std::function<bool(const std::string&, std::int64_t)>* visit = nullptr;
};

// nftw passes no context to its callback; each thread walks with its own.
thread_local Walk* current = nullptr;

int visitEntry(const char* path, const struct stat* status, int type, FTW* where) {
    // Folders, links and special files are passed over, so only regular files reach skipTopLevel
    // or visit.
    if (type != FTW_F || !S_ISREG(status->st_mode)) {
        return FTW_CONTINUE;
    }
    // Level 1 is root's own entries, and path plus base is the entry's name alone.
    if (where->level == 1 && (*current->skipTopLevel)(std::string_view(path + where->base))) {
        return FTW_CONTINUE;
    }
    return (*current->visit)(path, status->st_size) ? FTW_CONTINUE : FTW_STOP;
}

} // namespace

void forEachFile(const std::string& root,
                 const std::function<bool(std::string_view name)>& skipTopLevel,
                 const std::function<bool(const std::string& path, std::int64_t bytes)>& visit) {
    Walk walk{&skipTopLevel, &visit};
    current = &walk;
    ::nftw(root.c_str(), visitEntry, 32, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    current = nullptr;
}
