#include "platform/DriveContents.h"

#include <ftw.h>

namespace {

struct Walk {
    const std::function<bool(std::string_view)>* skipTopLevel = nullptr;
    std::int64_t limit = 0;
    FileCount count;
};

// nftw passes no context to its callback; each thread walks with its own.
thread_local Walk* current = nullptr;

int visit(const char* path, const struct stat* status, int type, FTW* where) {
    if (type != FTW_F || !S_ISREG(status->st_mode)) {
        return FTW_CONTINUE;
    }
    if (where->level == 1 && (*current->skipTopLevel)(std::string_view(path + where->base))) {
        return FTW_CONTINUE;
    }
    ++current->count.files;
    current->count.bytes += status->st_size;
    if (current->count.files >= current->limit) {
        current->count.complete = false;
        return FTW_STOP;
    }
    return FTW_CONTINUE;
}

} // namespace

FileCount countFiles(const std::string& root,
                     const std::function<bool(std::string_view name)>& skipTopLevel,
                     std::int64_t limit) {
    Walk walk{&skipTopLevel, limit, {}};
    current = &walk;
    ::nftw(root.c_str(), visit, 32, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    current = nullptr;
    return walk.count;
}
