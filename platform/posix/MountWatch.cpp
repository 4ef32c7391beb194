#include "platform/MountWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// The kernel marks an open mount table with POLLPRI once the table changes, and clears the mark
// when poll reports it.
struct MountWatch::State {
    int descriptor = -1;
};

MountWatch::MountWatch() : state_(std::make_unique<State>()) {
    state_->descriptor = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

MountWatch::~MountWatch() {
    if (state_->descriptor >= 0) {
        ::close(state_->descriptor);
    }
}

bool MountWatch::changed() {
    if (state_->descriptor < 0) {
        return false;
    }
    pollfd table{state_->descriptor, POLLPRI, 0};
    return ::poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR)) != 0;
}
