#pragma once

#include "ProgressBoard.h"
#include "TextSession.h"

#include <memory>
#include <vector>

// Runs the tests at once, one thread each, and draws one progress line per test on board
// (nullptr for none) a few times a second until all have ended; then takes the lines off, so
// that nothing is drawn after the runs' last lines.
void runInParallel(const std::vector<std::unique_ptr<TextSession>>& tests, ProgressBoard* board);
