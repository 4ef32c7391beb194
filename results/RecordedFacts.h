#pragma once

#include "RunRecorder.h"
#include "Verdict.h"

// The facts of a run that its recorder heard, once the run has ended; what the recorder cannot
// know (an abandoned run, a lost log, a stop signal, the run's length, earlier test files) is
// left for the caller.
RunFacts recordedFacts(const RunRecorder& recorder);
