#pragma once

#include "Arguments.h"

// Runs the test the arguments ask for (the plain run, --capacity or --quick) on the drives they
// name, in parallel when there are several, and gives the program's exit code: the worst of the
// drives' (Verdict.h). Logs go to standard output or to the log folder; messages, progress and
// verdicts to standard error.
int runDrives(const CliArguments& arguments);
