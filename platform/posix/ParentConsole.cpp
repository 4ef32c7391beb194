#include "platform/ParentConsole.h"

// A program started from a terminal already writes to it.
void useParentConsole() {}
