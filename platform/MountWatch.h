#pragma once

#include <memory>

// Tells whether the system's drives may have changed (a volume mounted, unmounted or swapped)
// since the watch was made or last asked. Asking never blocks and is cheap enough for a timer
// that asks a few times a second. A watch that cannot see the system says nothing changed.
class MountWatch {
public:
    MountWatch();
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    bool changed();

private:
    struct State;
    std::unique_ptr<State> state_;
};
