#include "BenchMain.h"

#include <cstdio>
#include <exception>

int runBench(const char* name, int (*bench)()) {
    try {
        return bench();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}
