#include "LetterState.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes each missing folder of path's parent folder, private to the user as state folders are.
bool makeParentFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool writeWhole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string letterStatePath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG path is to be ignored, as the base directory rules say.
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/orvalin/letters";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/orvalin/letters";
    }
    return {};
}

std::vector<RememberedLetter> readLetterState(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseLetterBook(text.str());
}

bool writeLetterState(const std::string& path, const std::vector<RememberedLetter>& remembered) {
    if (path.empty() || !makeParentFolders(path)) {
        return false;
    }
    // Written beside it and renamed over it, so that a reader never sees half a file and two
    // programs writing at once leave one whole file. No fsync: the file is rewritten at every
    // reading of the drives, and one lost in a crash only means a fresh start.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = writeWhole(fd, letterBookText(remembered));
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
