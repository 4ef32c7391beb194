/*
 * Checks how FaultRanges merges per-sector fault reports into text lines. Each case feeds its
 * sectors in order through add, then calls finish, and compares the lines collected from the
 * callback. faultRangeLine formats those lines and maps each file index to a path. One line covers
 * consecutive sectors of one file that share the fault, the IO code and, for overwritten sectors,
 * source blocks that follow on as well. Any other change starts a new line.
 */
#include "engine/FaultRanges.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::ElementsAreArray;

namespace {

// One sector's report as add takes it. holds names the file and block whose data an overwritten
// sector now carries, and the cases leave it empty for other faults. code is the IO error of an
// unreadable sector.
struct Sector {
    std::uint32_t file;
    std::int64_t sector;
    SectorFault fault;
    SectorPlace holds;
    int code;
};

struct Case {
    const char* what;
    std::vector<Sector> sectors;
    std::vector<std::string> lines;
};

// A sector's file index picks its path here: 0 is a.XXX, 1 is b.XXX.
const std::vector<std::string> paths = {"/media/E/a.XXX", "/media/E/b.XXX"};

std::vector<std::string> linesOf(const std::vector<Sector>& sectors) {
    std::vector<std::string> lines;
    // Lines are kept in the order the callback hands over finished ranges.
    FaultRanges ranges(
        [&lines](const FaultRange& range) { lines.push_back(faultRangeLine(range, paths)); });
    for (const Sector& s : sectors) {
        ranges.add(s.file, s.sector, s.fault, s.holds, s.code);
    }
    // After the last add, finish still has to report the range left open; the one-sector case
    // yields its line only with it.
    ranges.finish();
    return lines;
}

constexpr auto Corrupted = SectorFault::Corrupted;
constexpr auto Overwritten = SectorFault::Overwritten;
constexpr auto Unreadable = SectorFault::Unreadable;
constexpr auto Changed = SectorFault::Changed;

TEST(FaultRangesTest, ConsecutiveSectorsWithTheSameFaultMakeOneLine) {
    // Example: sectors 7, 8 and 10 make two lines, because 9 is missing. Wording follows the
    // count: one block gives "block ... it holds", a run gives "blocks ... they hold" and "in
    // each".
    const std::vector<Case> cases = {
        {"one sector",
         {{0, 7, Corrupted, {}, 0}},
         {"Error in block 7 of \"/media/E/a.XXX\": corrupted, the data is lost"}},
        {"a run, then a gap",
         {{0, 7, Corrupted, {}, 0}, {0, 8, Corrupted, {}, 0}, {0, 10, Corrupted, {}, 0}},
         {"Error in blocks 7 to 8 of \"/media/E/a.XXX\": corrupted, the data is lost",
          "Error in block 10 of \"/media/E/a.XXX\": corrupted, the data is lost"}},
        {"the same blocks in two files",
         {{0, 3, Changed, {}, 0}, {1, 4, Changed, {}, 0}},
         {"Error in block 3 of \"/media/E/a.XXX\": changed, a few bits flipped",
          "Error in block 4 of \"/media/E/b.XXX\": changed, a few bits flipped"}},
        {"another fault next door",
         {{0, 3, Changed, {}, 0}, {0, 4, Changed, {}, 0}, {0, 5, Corrupted, {}, 0}},
         {"Error in blocks 3 to 4 of \"/media/E/a.XXX\": changed, a few bits flipped in each",
          "Error in block 5 of \"/media/E/a.XXX\": corrupted, the data is lost"}},
        {"overwritten by data that follows on",
         {{0, 0, Overwritten, {1, 100}, 0}, {0, 1, Overwritten, {1, 101}, 0}},
         {"Error in blocks 0 to 1 of \"/media/E/a.XXX\": overwritten, they hold the data of "
          "blocks 100 to 101 of \"/media/E/b.XXX\""}},
        {"overwritten by data from two places",
         {{0, 0, Overwritten, {1, 100}, 0}, {0, 1, Overwritten, {1, 300}, 0}},
         {"Error in block 0 of \"/media/E/a.XXX\": overwritten, it holds the data of block 100 "
          "of \"/media/E/b.XXX\"",
          "Error in block 1 of \"/media/E/a.XXX\": overwritten, it holds the data of block 300 "
          "of \"/media/E/b.XXX\""}},
        {"unreadable with two codes",
         {{1, 8, Unreadable, {}, 1117}, {1, 9, Unreadable, {}, 1117}, {1, 10, Unreadable, {}, 5}},
         {"Error in blocks 8 to 9 of \"/media/E/b.XXX\": unreadable, IO error 1117",
          "Error in block 10 of \"/media/E/b.XXX\": unreadable, IO error 5"}},
    };
    for (const Case& c : cases) {
        // The case name is streamed into the failure message, so a mismatch shows which case
        // broke.
        EXPECT_THAT(linesOf(c.sectors), ElementsAreArray(c.lines)) << c.what;
    }
}

} // namespace
