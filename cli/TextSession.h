#pragma once

#include "TextWindow.h"
#include "session/DriveSession.h"

struct TextSessionSetup : DriveSessionSetup {
    TextWindowSetup textWindow;
};

// Holds the text window, so that it is made before the session that writes to it.
struct TextWindowSeat {
    explicit TextWindowSeat(const TextWindowSetup& setup) : textWindow(setup) {}
    TextWindow textWindow;
};

// One drive's session as the command line runs it: on a text window of its own, whose log
// failures and stop signals count in the run's facts.
class TextSession : private TextWindowSeat, public DriveSession {
public:
    explicit TextSession(TextSessionSetup setup);
};
