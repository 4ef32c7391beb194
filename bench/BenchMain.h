#pragma once

// Runs a benchmark, ahead of ordinary processes where allowed, and gives its exit status; an
// exception it throws is printed on standard error after name, and gives status 1.
int runBench(const char* name, int (*bench)());

// Puts the calling process ahead of ordinary processes where the user may (as root).
void runAheadOfOrdinaryWork();
