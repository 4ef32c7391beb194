#include "FailureLedger.h"

namespace {

// A flood of failures from a dying drive is counted, not kept, beyond this many entries.
constexpr std::size_t MaxListedFailures = 100000;

} // namespace

void FailureLedger::fileStarted(std::string_view path) {
    files_.push_back({std::string(path), endedBytes_, 0, {}, 0});
}

void FailureLedger::fileEnded(std::int64_t bytes) {
    endedBytes_ += bytes;
    if (!files_.empty()) {
        files_.back().bytes = bytes;
    }
}

std::int64_t FailureLedger::offsetOf(int fileNumber) const {
    const auto number = static_cast<std::size_t>(fileNumber);
    return number >= 1 && number <= files_.size() ? files_[number - 1].offset : endedBytes_;
}

void FailureLedger::failed(const BlockFailure& failure, RunPhase phase) {
    if (files_.empty()) {
        return;
    }
    const auto number = static_cast<std::size_t>(failure.fileNumber);
    FileRecord& file = number >= 1 && number <= files_.size() ? files_[number - 1] : files_.back();
    // The plain run names its failures block by block; a finding of the capacity test is one
    // log line already, and stays one entry.
    if (!file.failures.empty() && failure.fault.empty()) {
        FailedBlocks& last = file.failures.back();
        if (last.fault.empty() && last.code == failure.code && last.phase == phase &&
            failure.block == last.block + last.blocks) {
            last.blocks += failure.blocks;
            return;
        }
    }
    if (file.failures.size() < MaxListedFailures) {
        file.failures.push_back({failure.block, failure.blocks, failure.code, phase,
                                 std::string(failure.fault), failure.holdsFileNumber,
                                 failure.holdsBlock});
    } else {
        ++file.failuresNotListed;
    }
}
