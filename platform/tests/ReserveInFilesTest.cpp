#include "platform/ReserveInFiles.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t MaxFile = 10;
constexpr int Ok = ResultCode::Success;
constexpr int Full = ResultCode::DiskFull;
constexpr int Denied = ResultCode::AccessDenied;

enum class Step { None, Make, Fill };

struct ReserveCase {
    std::string name;
    std::int64_t bytes;
    Step failing; // on the file numbered at (from 1), with the code with
    int at;
    int with;
    int code;
    std::vector<std::int64_t> fills; // the size each file made was asked to take
};

class ReserveInFilesTest : public testing::TestWithParam<ReserveCase> {};

TEST_P(ReserveInFilesTest, SplitsTheReserveAndEndsAsTheVolumeAnswers) {
    const ReserveCase& c = GetParam();
    int made = 0;
    std::vector<std::int64_t> fills;
    const auto fails = [&](Step step) { return c.failing == step && made == c.at; };
    const int code = reserveInFiles(
        c.bytes, MaxFile,
        [&] {
            ++made;
            return fails(Step::Make) ? c.with : Ok;
        },
        [&](std::int64_t bytes) {
            fills.push_back(bytes);
            return fails(Step::Fill) ? c.with : Ok;
        });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(made, c.failing == Step::Make ? c.at : static_cast<int>(c.fills.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReserveInFilesTest,
    testing::Values(
        ReserveCase{"FilesOfAtMostTheLargestSize", 25, Step::None, 0, Ok, Ok, {10, 10, 5}},
        ReserveCase{"NoEmptyFileAfterAWholeOne", 20, Step::None, 0, Ok, Ok, {10, 10}},
        ReserveCase{"NothingToReserveMakesNoFile", 0, Step::None, 0, Ok, Ok, {}},
        // What the volume gave before it ran full is kept: no failure, and no further file.
        ReserveCase{"AVolumeRunningFullKeepsWhatItGave", 35, Step::Fill, 2, Full, Ok, {10, 10}},
        ReserveCase{
            "AnotherFillFailureEndsWithItsCode", 35, Step::Fill, 2, Denied, Denied, {10, 10}},
        // A volume too full to make a file at all fails the reserve.
        ReserveCase{"AFileThatCannotBeMadeEndsWithItsCode", 35, Step::Make, 2, Full, Full, {10}}),
    [](const testing::TestParamInfo<ReserveCase>& param) { return param.param.name; });

} // namespace
