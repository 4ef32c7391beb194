/*
 * Makes a command-line drive session whose setup points at its own text window, which is built
 * first as a base.
 */
#include "TextSession.h"

#include <utility>

namespace {

DriveSessionSetup seatedOn(TextSessionSetup setup, TextWindow& window) {
    DriveSessionSetup seated = std::move(setup);
    seated.window = &window;
    // Read whenever facts are gathered, so they show the window's state at that moment.
    seated.windowFacts = [&window](RunFacts& facts) {
        facts.logLost = window.logLost();
        facts.stopSignal = window.pendingSignal();
    };
    return seated;
}

} // namespace

TextSession::TextSession(TextSessionSetup setup)
    : TextWindowSeat(setup.textWindow), DriveSession(seatedOn(std::move(setup), textWindow)) {}
