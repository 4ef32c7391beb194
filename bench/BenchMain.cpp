#include "BenchMain.h"

#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

// Rounds of half a second lose to any process that wakes on a machine of two cores, and a best
// of a few rounds does not filter a compile that lasts through all of them; ahead of ordinary
// work, where the user may put it there, the figures measure the programs compared.
constexpr int BenchNiceness = -10;

} // namespace

void runAheadOfOrdinaryWork() {
    ::setpriority(PRIO_PROCESS, 0, BenchNiceness);
}

int runBench(const char* name, int (*bench)()) {
    runAheadOfOrdinaryWork();
    try {
        return bench();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return 1;
    }
}
