#pragma once

#include "RunProgress.h"

#include <QString>

// The window's title during a run: the percent of the drive's free space at the start that the
// run has tested, then the caption, as in "37% - Orvalin"; the bare caption when that free space
// is unknown.
QString runTitle(const RunFigures& figures);
