/*
 * Sends stdout and stderr to the parent's console, but only when output has not been redirected.
 */
#include "platform/ParentConsole.h"

#include <cstdio>
#include <windows.h>

void useParentConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool redirected = out != nullptr && out != INVALID_HANDLE_VALUE;
    // With no standard output handle, the process attaches to the parent's console and reopens
    // both streams on it.
    if (!redirected && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}
