#pragma once

#include "engine/DriveRun.h"
#include "results/Verdict.h"

#include <QString>

// The window's title during a run: the percent of the drive's free space at the start that the
// run has tested, then the caption, as in "37% - Orvalin"; the bare caption when that free space
// is unknown. The fake test counts writing and reading back as one half each, the quick check
// its own share done.
QString runTitle(const RunFigures& figures, RunKind kind = RunKind::Plain);

// The window's title after a run: its verdict, then the caption, as in "FAIL - Orvalin"; when
// the blocks' content did not hold as on a fake, the advice to run the fake test too.
QString verdictTitle(VerdictKind verdict, bool likeAFake);

// True when a plain run found so many blocks that did not hold what was written that the drive
// may be a fake, smaller than it claims.
bool looksFake(const RunFacts& facts);
