#include "DeviceTest.h"
#include "VolumeRun.h"
#include "testbed/Devices.h"
#include "testbed/FileExtents.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <sys/stat.h>

using testing::ElementsAreArray;

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

struct BadCase {
    const char* name;
    const char* fileSystem;
    // Small on FUSE, where the device script serves many small requests.
    std::int64_t volumeBytes;
    BadSectors kind;
    std::int64_t first; // the bad device bytes [first, end)
    std::int64_t end;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

std::int64_t sizeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

std::vector<std::int64_t> run(std::int64_t first, std::int64_t count) {
    std::vector<std::int64_t> blocks;
    for (std::int64_t block = first; block < first + count; ++block) {
        blocks.push_back(block);
    }
    return blocks;
}

// The blocks of the test file on the bad bytes. ext4 tells where a file lies; exfat-fuse does
// not, but it lays a file on an empty volume out in one piece, so the bad bytes are one run of
// blocks of the same length wherever it starts.
std::vector<std::int64_t> expectedBlocks(const BadCase& c, const std::string& path,
                                         const std::vector<std::int64_t>& found) {
    const std::int64_t count = (c.end - c.first) / 512;
    if (std::string(c.fileSystem) == "ext4") {
        return blocksOnDevice(fileExtents(path), static_cast<std::uint64_t>(sizeOf(path)),
                              static_cast<std::uint64_t>(c.first),
                              static_cast<std::uint64_t>(c.end));
    }
    return run(found.empty() ? 0 : *std::min_element(found.begin(), found.end()), count);
}

class BadSectorsTest : public DeviceTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadSectorsTest, ExactlyTheBlocksOnTheBadSectorsAreErrors) {
    const BadCase& c = GetParam();
    const auto volume = makeVolume([&c](const std::string& scratch) {
        DeviceSetup setup = stuckSectorsDisk(scratch, c.volumeBytes, c.first, c.end, c.kind);
        setup.fileSystem = c.fileSystem;
        return setup;
    });
    ASSERT_TRUE(volume);
    VolumeRun run(*volume);

    run.run();

    ASSERT_FALSE(run.exceptionCode.has_value()) << "I/O exception " << *run.exceptionCode;
    const std::vector<std::string>& log = run.window.log;
    const std::vector<std::int64_t> mismatches = blocksOf(log, "Error in block ");
    const std::vector<std::int64_t> expected = expectedBlocks(c, run.firstFilePath(), mismatches);
    ASSERT_EQ(static_cast<std::int64_t>(expected.size()), (c.end - c.first) / 512)
        << "the bad sectors must lie wholly inside the test file";
    // Where the volume's daemon reads its device, the cycle meets the bad sectors too; either
    // way no block but theirs is named.
    const std::set<std::int64_t> expectedSet(expected.begin(), expected.end());
    EXPECT_THAT(std::set<std::int64_t>(mismatches.begin(), mismatches.end()),
                ElementsAreArray(expectedSet));
    const std::vector<std::int64_t> readFailures = blocksOf(log, "IO Error at Block ");
    if (c.kind == BadSectors::FailReads) {
        EXPECT_THAT(std::set<std::int64_t>(readFailures.begin(), readFailures.end()),
                    ElementsAreArray(expectedSet));
    } else {
        EXPECT_TRUE(readFailures.empty());
    }
    const std::int64_t bytes = sizeOf(run.firstFilePath());
    const std::vector<std::string> closing =
        closingLines(static_cast<std::int64_t>(mismatches.size()), bytes);
    ASSERT_GE(log.size(), closing.size());
    EXPECT_THAT(std::vector<std::string>(log.end() - 4, log.end()), ElementsAreArray(closing));
}

// One 4 KiB sector, as flash and most disks fail; and 37 sectors on no block boundary.
constexpr std::int64_t Sector = 12 * MiB + 3 * 4096;
constexpr std::int64_t SmallSector = 4 * MiB + 3 * 4096;
constexpr std::int64_t OddFirst = 4 * MiB + 3 * 512;
constexpr std::int64_t OddEnd = 4 * MiB + 40 * 512;

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSectorsTest,
    testing::Values(BadCase{"Ext4UnreadableSector", "ext4", 32 * MiB, BadSectors::FailReads, Sector,
                            Sector + 4096},
                    BadCase{"ExfatFuseUnreadableSector", "exfat", 8 * MiB, BadSectors::FailReads,
                            SmallSector, SmallSector + 4096},
                    BadCase{"ExfatFuseLostWrites", "exfat", 8 * MiB, BadSectors::LoseWrites,
                            OddFirst, OddEnd}),
    [](const testing::TestParamInfo<BadCase>& param) { return std::string(param.param.name); });

} // namespace
