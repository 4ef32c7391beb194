#pragma once

#include "SectorContent.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a sector read back in the capacity test.
enum class SectorFault {
    Changed,     // its own content with a few bits flipped
    Overwritten, // another sector's content: that sector's data sits here
    Corrupted,   // no content of the run: its data is lost
    Unreadable,  // the medium could not give it back
};

// Consecutive sectors of one file with the same fault. Overwritten sectors belong together only
// while the sectors they hold follow on as well, so that one range names where one stretch of
// data went.
struct FaultRange {
    std::uint32_t file = 0;
    std::int64_t first = 0;
    std::int64_t count = 0;
    SectorFault fault = SectorFault::Corrupted;
    SectorPlace holds; // Overwritten: whose content the first sector holds
    int code = 0;      // Unreadable: the read's result code
};

// Gathers faulty sectors, given in the order they were read, into ranges; each range goes to
// the sink once the next sector cannot extend it, or at finish().
class FaultRanges {
public:
    using Sink = std::function<void(const FaultRange&)>;
    explicit FaultRanges(Sink sink) : sink_(std::move(sink)) {}

    void add(std::uint32_t file, std::int64_t sector, SectorFault fault, SectorPlace holds = {},
             int code = 0);
    void finish();

private:
    bool extends(const FaultRange& next) const;

    Sink sink_;
    FaultRange open_;
    bool hasOpen_ = false;
};

// "changed", "overwritten", "corrupted" or "unreadable".
std::string_view sectorFaultName(SectorFault fault);

// The log line of a range, e.g. "Error in blocks 0 to 1023 of "/media/E/1.XXX": overwritten,
// they hold the data of blocks 4096 to 5119 of "/media/E/4.XXX"". paths are the test files'
// paths by index.
std::string faultRangeLine(const FaultRange& range, const std::vector<std::string>& paths);
