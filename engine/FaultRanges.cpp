/*
 * Merges faulty sectors, given in read order, into ranges and turns each range into a log line.
 * add either lengthens the open range or hands it to the sink and opens a new one, so finish must
 * follow the last add. Files are named by index into the caller's path list.
 */
#include "FaultRanges.h"

#include <utility>

namespace {

// One block gives "block 7"; first 4096 with count 1024 gives "blocks 4096 to 5119".
std::string blocksText(std::int64_t first, std::int64_t count) {
    if (count == 1) {
        return "block " + std::to_string(first);
    }
    return "blocks " + std::to_string(first) + " to " + std::to_string(first + count - 1);
}

// An index past the known paths falls back to a 1-based name, e.g. file 0 as "test file 1".
std::string pathOf(std::uint32_t file, const std::vector<std::string>& paths) {
    return file < paths.size() ? paths[file] : "test file " + std::to_string(file + 1);
}

std::string faultText(const FaultRange& range, const std::vector<std::string>& paths) {
    switch (range.fault) {
    case SectorFault::Changed:
        return range.count == 1 ? "changed, a few bits flipped"
                                : "changed, a few bits flipped in each";
    case SectorFault::Overwritten:
        // The held span has the range's own length, starting at the sector its first block holds.
        return std::string(range.count == 1 ? "overwritten, it holds" : "overwritten, they hold") +
               " the data of " +
               blocksText(static_cast<std::int64_t>(range.holds.sector), range.count) + " of \"" +
               pathOf(range.holds.file, paths) + "\"";
    case SectorFault::Corrupted:
        return "corrupted, the data is lost";
    case SectorFault::Unreadable:
        break;
    }
    return "unreadable, IO error " + std::to_string(range.code);
}

} // namespace

std::string_view sectorFaultName(SectorFault fault) {
    switch (fault) {
    case SectorFault::Changed:
        return "changed";
    case SectorFault::Overwritten:
        return "overwritten";
    case SectorFault::Corrupted:
        return "corrupted";
    case SectorFault::Unreadable:
        break;
    }
    return "unreadable";
}

void FaultRanges::add(std::uint32_t file, std::int64_t sector, SectorFault fault, SectorPlace holds,
                      int code) {
    const FaultRange next{file, sector, 1, fault, holds, code};
    if (hasOpen_ && extends(next)) {
        ++open_.count;
        return;
    }
    finish();
    open_ = next;
    hasOpen_ = true;
}

void FaultRanges::finish() {
    if (hasOpen_) {
        hasOpen_ = false;
        sink_(open_);
    }
}

// Overwritten sectors join only while the held sectors run on too: a range at 10 of length 3
// holding sector 500 takes sector 13 only if it holds 503.
bool FaultRanges::extends(const FaultRange& next) const {
    if (next.file != open_.file || next.fault != open_.fault ||
        next.first != open_.first + open_.count) {
        return false;
    }
    if (next.fault == SectorFault::Overwritten) {
        return next.holds.file == open_.holds.file &&
               next.holds.sector == open_.holds.sector + static_cast<std::uint64_t>(open_.count);
    }
    // Changed and Corrupted join whatever the code; Unreadable needs the same code.
    return next.fault != SectorFault::Unreadable || next.code == open_.code;
}

std::string faultRangeLine(const FaultRange& range, const std::vector<std::string>& paths) {
    return "Error in " + blocksText(range.first, range.count) + " of \"" +
           pathOf(range.file, paths) + "\": " + faultText(range, paths);
}
