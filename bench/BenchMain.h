#pragma once

// Runs a benchmark and gives its exit status; an exception it throws is printed on standard error
// after name, and gives status 1.
int runBench(const char* name, int (*bench)());
