#pragma once

#include "engine/RunProgress.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Consecutive blocks of one file that failed alike: code is the I/O result, 0 for a mismatch.
struct FailedBlocks {
    std::int64_t block = 0;
    std::int64_t blocks = 1;
    int code = 0;
    RunPhase phase = RunPhase::Writing;
    std::string fault; // the capacity test's finding; empty in the plain run
    // Overwritten blocks: the file (1 for the run's first) and first block whose data they hold.
    int holdsFileNumber = 0;
    std::int64_t holdsBlock = 0;
};

struct FileRecord {
    std::string path;
    std::int64_t offset = 0; // where its bytes begin among the run's, the first file's at 0
    std::int64_t bytes = 0;  // tested, as its "bytes tested" line says
    std::vector<FailedBlocks> failures;
    std::int64_t failuresNotListed = 0; // failures beyond the list's limit, counted only
};

// A run's test files in the order they were made, where each lies among the run's bytes, and
// their failed blocks.
class FailureLedger {
public:
    void fileStarted(std::string_view path);
    void fileEnded(std::int64_t bytes);
    // Blocks failed during phase: neighbours that failed alike in the plain run join one entry.
    void failed(const BlockFailure& failure, RunPhase phase);
    // Where the file's bytes begin among the run's; fileNumber 1 is the first file.
    std::int64_t offsetOf(int fileNumber) const;
    const std::vector<FileRecord>& files() const { return files_; }

private:
    std::vector<FileRecord> files_;
    std::int64_t endedBytes_ = 0;
};
