/*
 * Checks that the command-line tool names every bad block when a FAT32 stick fails over a known
 * range of sectors. sticksCommand builds one guest script that tests both FaultyStick kinds in a
 * single shared boot. Each parameterized test then takes the test file's blocks on that range,
 * reads the blocks the log names, and compares the two sets page by page.
 */
#include "SharedGuestRun.h"
#include "engine/RunSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;
using testing::SizeIs;

constexpr std::int64_t BlocksPerPage = 4096 / BlockBytes;
// 64 sectors in the middle of the data area of a 64 MiB FAT32 volume, off any page boundary of
// the device, so that the test file lies over all of them.
constexpr std::int64_t FaultFirst = 32 * 2048 + 7;
constexpr std::int64_t FaultCount = 64;

// A device-mapper table over the stick's RAM device, made by a function of guest-sticks.sh.
struct FaultyStick {
    const char* name;
    const char* table;
};

// Each name is the test's suffix and also the folder its results come back in.
const FaultyStick sticks[] = {
    {"dropped", "dropped_writes_range"},
    {"failing", "error_range"},
};

std::string sticksCommand() {
    std::string command;
    for (const FaultyStick& stick : sticks) {
        const std::string name = stick.name;
        // For dropped, this builds test_stick dropped fat32 "$(mapped_device dropped
        // "$(dropped_writes_range "$(ram_device dropped-ram 64)" 65543 64)")".
        command += "test_stick " + name + " fat32 \"$(mapped_device " + name + " \"$(" +
                   stick.table + " \"$(ram_device " + name + "-ram 64)\" " +
                   std::to_string(FaultFirst) + " " + std::to_string(FaultCount) + ")\")\"\n";
    }
    return command;
}

SharedGuestRun& faultySticks() {
    static SharedGuestRun run(sticksCommand(), 300s);
    return run;
}

// The blocks that log lines of either kind name.
std::set<std::int64_t> namedBlocks(const std::vector<std::string>& log) {
    std::set<std::int64_t> blocks;
    for (const std::string& line : log) {
        for (const std::string prefix : {"Error in block ", "IO Error at Block "}) {
            if (line.starts_with(prefix)) {
                // std::stoll reads the number right after the prefix and ignores what follows it;
                // a block named twice, or by both kinds of line, counts once.
                blocks.insert(std::stoll(line.substr(prefix.size())));
            }
        }
    }
    return blocks;
}

class FailingDeviceTest : public testing::TestWithParam<FaultyStick> {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &faultySticks().get();
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
    }

    const GuestRun* run_ = nullptr;
};

TEST_P(FailingDeviceTest, EveryBlockOnTheFaultyRangeIsNamedAndNoneBeyondItsPages) {
    const std::string name = GetParam().name;
    const std::vector<TestFileFacts> files = testFilesOf(*run_, name);
    ASSERT_THAT(files, SizeIs(1)) << run_->describe();
    const std::vector<std::int64_t> faulty =
        blocksOnDevice(files[0].extents, files[0].bytes, FaultFirst * BlockBytes,
                       (FaultFirst + FaultCount) * BlockBytes);
    // Requiring exactly FaultCount blocks checks that the whole faulty range fell inside the file.
    ASSERT_THAT(faulty, SizeIs(FaultCount))
        << "the faulty range must lie wholly inside the test file\n"
        << run_->file(name + "/" + files[0].name + ".map");
    const std::string log = run_->file(name + "/cli.out");
    std::set<std::int64_t> named = namedBlocks(linesOf(log));
    // A failed flush is reported at the block where the file ends, which is no block of it.
    named.erase(static_cast<std::int64_t>(files[0].bytes / BlockBytes));
    std::vector<std::int64_t> missing;
    std::copy_if(faulty.begin(), faulty.end(), std::back_inserter(missing),
                 [&named](std::int64_t block) { return !named.contains(block); });
    // A named block counts as beyond only when it shares no page with any faulty block. Blocks are
    // compared by block / BlocksPerPage, so a neighbour on a faulty page is allowed.
    std::vector<std::int64_t> beyond;
    std::copy_if(named.begin(), named.end(), std::back_inserter(beyond),
                 [&faulty](std::int64_t block) {
                     return std::none_of(faulty.begin(), faulty.end(), [block](std::int64_t bad) {
                         return bad / BlocksPerPage == block / BlocksPerPage;
                     });
                 });

    EXPECT_THAT(missing, IsEmpty()) << "the log:\n" << excerpt(log);
    EXPECT_THAT(beyond, IsEmpty()) << "named, but on no page of the faulty range; the log:\n"
                                   << excerpt(log);
    // Both the dropped-writes stick and the failing stick must end with exit status 1.
    EXPECT_EQ(numberIn(*run_, name + "/cli.status"), 1) << run_->file(name + "/cli.err");
}

// The stick's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Fat32, FailingDeviceTest, testing::ValuesIn(sticks),
                         [](const testing::TestParamInfo<FaultyStick>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
