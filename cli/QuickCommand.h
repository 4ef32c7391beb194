#pragma once

#include "Arguments.h"

// The quick check of one drive (--quick): reserves its free space, samples it, gives the
// verdict on standard error and removes its own files; the program's exit code (Verdict.h).
int runQuick(const CliArguments& arguments);
