/*
 * Tests for removeEach and namesOf over a list of made files. removeEach gets the list, a remove
 * callback and a close callback. It calls remove and then close for each file, in list order, and
 * carries on after any failure. It returns the first failing code in the order of those calls, and
 * leaves the list empty. namesOf gives the files' names in list order.
 */
#include "platform/MadeFiles.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each made file carries the codes that the test's remove and close callbacks return for it.
struct Made {
    std::string name;
    int removeCode = ResultCode::Success;
    int closeCode = ResultCode::Success;
};

struct RemoveCase {
    std::string name;
    std::vector<std::pair<int, int>> codes; // each file's removal and close
    // The code removeEach is expected to return.
    int first;
};

class RemoveEachTest : public testing::TestWithParam<RemoveCase> {};

// Every file is ended, also after a failure, and the list is forgotten.
TEST_P(RemoveEachTest, EndsEveryFileAndGivesTheFirstFailure) {
    std::vector<Made> made;
    for (const auto& [removeCode, closeCode] : GetParam().codes) {
        // Names run f0, f1, and so on, matching the expected log built below.
        made.push_back({"f" + std::to_string(made.size()), removeCode, closeCode});
    }
    std::vector<std::string> ended;
    const int code = removeEach(
        made,
        [&](const Made& file) {
            ended.push_back("remove " + file.name);
            return file.removeCode;
        },
        [&](const Made& file) {
            ended.push_back("close " + file.name);
            return file.closeCode;
        });
    EXPECT_EQ(code, GetParam().first);
    // Every file gets both calls even after a failure, e.g. {Gone, Ok} still logs "close f1".
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < GetParam().codes.size(); ++i) {
        expected.push_back("remove f" + std::to_string(i));
        expected.push_back("close f" + std::to_string(i));
    }
    EXPECT_EQ(ended, expected);
    EXPECT_TRUE(made.empty());
}

// Short names keep the case table readable; a close's Io before a later removal's Gone makes Io
// the first failure.
constexpr int Ok = ResultCode::Success;
constexpr int Gone = ResultCode::FileNotFound;
constexpr int Denied = ResultCode::AccessDenied;
constexpr int Io = ResultCode::DeviceIoError;

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveEachTest,
    testing::Values(RemoveCase{"AllGo", {{Ok, Ok}, {Ok, Ok}}, Ok},
                    RemoveCase{
                        "TheFirstRemovalFailure", {{Ok, Ok}, {Gone, Ok}, {Denied, Ok}}, Gone},
                    RemoveCase{"ACloseFailure", {{Ok, Ok}, {Ok, Io}}, Io},
                    RemoveCase{"TheRemovalOverItsOwnClose", {{Gone, Io}}, Gone},
                    RemoveCase{"AnEarlierCloseOverALaterRemoval", {{Ok, Io}, {Gone, Ok}}, Io}),
    [](const testing::TestParamInfo<RemoveCase>& param) { return param.param.name; });

TEST(MadeFilesTest, NamesTheFilesMadeInOrder) {
    const std::vector<Made> made{{"b.h2w"}, {"a.h2w"}};
    EXPECT_EQ(namesOf(made), (std::vector<std::string>{"b.h2w", "a.h2w"}));
}

} // namespace
