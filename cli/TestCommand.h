#pragma once

#include "Arguments.h"

// Tests the drives the arguments name, in parallel when there are several, and gives the
// program's exit code: the worst of the drives' (Verdict.h). Logs go to standard output or to
// the log folder; messages, progress and verdicts to standard error.
int runTests(const CliArguments& arguments);
