/*
 * Tests the portable parts of the Windows code that reads where a file's clusters lie.
 * parseRetrievalPointers turns a retrieval-pointers answer into byte extents on the volume, and
 * extentsCoverFile checks that such extents lay out exactly one whole file. clusterMapAnswerOf and
 * windowsReserveChoice turn the root folder's answer into either a reserve way or a refusal text.
 * Answers are built byte by byte with answer(), so the parser sees the layout Windows writes
 * whatever the host. Every test uses 4096-byte clusters.
 */
#include "platform/windows/portable/RetrievalPointers.h"
#include "platform/windows/portable/WindowsReserveRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::int64_t Cluster = 4096;

// Writes eight bytes, low byte first, whatever the host's byte order. Negative values go out in
// two's complement, so -1 becomes eight 0xFF bytes.
void put(std::vector<std::uint8_t>& buffer, std::int64_t value) {
    for (int i = 0; i < 8; ++i) {
        buffer.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
}

// A RETRIEVAL_POINTERS_BUFFER as Windows writes it: count (and padding), starting VCN, then
// (next VCN, LCN) for each run.
std::vector<std::uint8_t> answer(std::int64_t count, std::int64_t startingVcn,
                                 const std::vector<std::pair<std::int64_t, std::int64_t>>& runs) {
    std::vector<std::uint8_t> buffer;
    // The count takes all eight bytes, covering the count and its padding together.
    put(buffer, count);
    put(buffer, startingVcn);
    for (const auto& [nextVcn, lcn] : runs) {
        put(buffer, nextVcn);
        put(buffer, lcn);
    }
    return buffer;
}

// from is the VCN the answer was asked for; an answer starting at any other VCN is refused.
std::optional<ClusterRuns> parse(const std::vector<std::uint8_t>& buffer, std::int64_t from = 0) {
    return parseRetrievalPointers(buffer.data(), buffer.size(), from, Cluster);
}

// Three runs, the middle one on no cluster (a sparse stretch): the others become byte extents
// at their VCNs and LCNs.
TEST(RetrievalPointersTest, RunsBecomeByteExtentsOnTheVolume) {
    // Run one covers VCNs 0 to 2 at LCN 100, giving offset 0, volume byte 409600 and length 8192.
    // VCNs 2 to 5 have LCN -1 and give no extent. VCN 5 at LCN 40 gives offset 20480 and one
    // cluster. nextVcn 6 is where a further answer would start.
    const auto runs = parse(answer(3, 0, {{2, 100}, {5, -1}, {6, 40}}));
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->nextVcn, 6);
    const std::vector<VolumeExtent> expected{{0, 100 * Cluster, 2 * Cluster},
                                             {5 * Cluster, 40 * Cluster, Cluster}};
    EXPECT_EQ(runs->extents, expected);
}

// A further answer starts where the one before ended.
TEST(RetrievalPointersTest, AFurtherAnswerContinuesFromItsStartingVcn) {
    // VCNs 7 to 9 at LCN 3 give one extent two clusters long at file offset 28672.
    const auto runs = parse(answer(1, 7, {{9, 3}}), 7);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->extents, (std::vector<VolumeExtent>{{7 * Cluster, 3 * Cluster, 2 * Cluster}}));
}

TEST(RetrievalPointersTest, AnAnswerThatMapsNothingIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> buffer;
    };
    std::vector<std::uint8_t> cut = answer(2, 0, {{2, 100}, {4, 200}});
    // Dropping the last byte cuts the second run's LCN short.
    cut.resize(cut.size() - 1);
    // Cluster 2^53 times 4096 bytes is 2^65, beyond any int64 byte offset. The eight-byte "no
    // header" buffer holds a count but no starting VCN.
    const std::vector<Case> cases{
        // Wine's answer to every file: one run that ends before it starts.
        {"Wine's stub", answer(1, 1, {{0, 0}})},
        {"starts elsewhere than asked", answer(1, 3, {{5, 10}})},
        {"shorter than its count", cut},
        {"runs that do not rise", answer(2, 0, {{4, 100}, {4, 200}})},
        {"a cluster before the volume", answer(1, 0, {{1, -2}})},
        {"a cluster past every byte offset", answer(1, 0, {{1, std::int64_t{1} << 53}})},
        {"no header", std::vector<std::uint8_t>(8)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(parse(c.buffer)) << c.what;
    }
}

TEST(RetrievalPointersTest, ExtentsMustLayTheWholeFileOnTheVolume) {
    struct Case {
        const char* what;
        std::vector<VolumeExtent> extents;
        std::int64_t fileBytes;
        bool covers;
    };
    // Extents may run past the file's size only within its last cluster. Two clusters cover 4097
    // bytes, but three clusters over a two-cluster file do not.
    const std::vector<Case> cases{
        {"two runs, whole",
         {{0, 0, 2 * Cluster}, {2 * Cluster, 90 * Cluster, Cluster}},
         3 * Cluster,
         true},
        {"a last partial cluster", {{0, 0, 2 * Cluster}}, Cluster + 1, true},
        {"a sparse gap",
         {{0, 0, Cluster}, {2 * Cluster, 9 * Cluster, Cluster}},
         3 * Cluster,
         false},
        {"the end missing", {{0, 0, Cluster}}, 2 * Cluster, false},
        {"more than the file", {{0, 0, 3 * Cluster}}, 2 * Cluster, false},
        {"nothing", {}, Cluster, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extentsCoverFile(c.extents, c.fileBytes, Cluster), c.covers) << c.what;
    }
}

// The check is refused before anything is written where the privilege is missing or the root
// folder's answer shows that no file's clusters could be known.
TEST(RetrievalPointersTest, TheRootFoldersAnswerDecidesTheQuickCheck) {
    const std::vector<std::uint8_t> map = answer(1, 0, {{4, 100}});
    const std::vector<std::uint8_t> stub = answer(1, 1, {{0, 0}});
    struct Case {
        const char* what;
        bool privileged;
        bool succeeded;
        unsigned long error;
        const std::vector<std::uint8_t>* buffer;
        bool reserves;
        const char* refusalNames;
    };
    const std::vector<Case> cases{
        {"a map", true, true, 0, &map, true, ""},
        {"a map in parts", true, false, 234, &map, true, ""},
        {"a folder without clusters", true, false, 38, nullptr, true, ""},
        {"no privilege", false, true, 0, &map, false, "privilege to manage volumes"},
        {"Wine's stub", true, true, 0, &stub, false, "Wine"},
        {"no such call", true, false, 1, nullptr, false, "does not tell where"},
        {"not supported", true, false, 50, nullptr, false, "does not tell where"},
    };
    for (const Case& c : cases) {
        // Without the privilege no cluster map is asked for, and the answer is taken as Map, so
        // the refusal must come from the privilege alone.
        const ClusterMapAnswer rootMap =
            c.privileged
                ? clusterMapAnswerOf(c.succeeded, c.error, c.buffer ? c.buffer->data() : nullptr,
                                     c.buffer ? c.buffer->size() : 0, Cluster)
                : ClusterMapAnswer::Map;
        const ReserveChoice choice = windowsReserveChoice(c.privileged, rootMap);
        EXPECT_EQ(choice.way.has_value(), c.reserves) << c.what;
        // Finding an empty string always succeeds, so cases that expect a reserve do not check the
        // refusal text.
        EXPECT_NE(choice.refusal.find(c.refusalNames), std::string::npos) << c.what;
    }
}

} // namespace
