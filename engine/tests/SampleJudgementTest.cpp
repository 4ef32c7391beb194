#include "engine/SampleJudgement.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t Bytes = 10;

struct JudgementCase {
    const char* name;
    std::vector<SampleReading> readings;
    std::int64_t lost;
    std::optional<std::int64_t> firstBeyond;
    std::int64_t lastUsableEnd;
    std::optional<std::int64_t> aliasDistance = {};
};

class SampleJudgementTest : public testing::TestWithParam<JudgementCase> {};

TEST_P(SampleJudgementTest, FindsTheLossesAndTheEndOfTheUsablePart) {
    const JudgementCase& c = GetParam();
    const SampleJudgement judgement = judgeSamples(c.readings, 0, Bytes);
    EXPECT_EQ(judgement.lost, c.lost);
    EXPECT_EQ(judgement.firstBeyond, c.firstBeyond);
    EXPECT_EQ(judgement.lastUsableEnd, c.lastUsableEnd);
    EXPECT_EQ(judgement.aliasDistance, c.aliasDistance);
}

// Positions 0, 100, 200, 300 unless a case says otherwise; readings in any order.
const JudgementCase Cases[] = {
    {"AllHeld", {{0, true, {}}, {100, true, {}}, {200, true, {}}, {300, true, {}}}, 0, {}, 310},
    {"LostFromTheThird",
     {{300, false, {}}, {0, true, {}}, {200, false, {}}, {100, true, {}}},
     2,
     200,
     110},
    // Written from the top down: the upper samples read back the lower ones' content.
    {"WrappedUpperOnesHoldTheLowerOnes",
     {{0, true, {}}, {100, true, {}}, {200, false, 0}, {300, false, 1}},
     2,
     200,
     110,
     200},
    // Written from the bottom up: the lower samples hold the upper ones' content, which the
    // upper ones read back as their own.
    {"WrappedLowerOnesHoldTheUpperOnes",
     {{0, false, 2}, {100, false, 3}, {200, true, {}}, {300, true, {}}},
     2,
     200,
     110,
     200},
    // Three copies of one storage, the drive's cache having written the top one last.
    {"FourCopiesHoldTheTopOne",
     {{0, false, 3}, {100, false, 3}, {200, false, 3}, {300, true, {}}},
     3,
     100,
     10,
     100},
    {"NothingUsable", {{0, false, {}}, {100, false, {}}}, 2, 0, 0},
    // A bad sample amid good ones ends the usable part there: the data beyond is not safe.
    {"OneBadSampleInTheMiddle",
     {{0, true, {}}, {100, false, {}}, {200, true, {}}, {300, true, {}}},
     1,
     100,
     10},
};

INSTANTIATE_TEST_SUITE_P(Cases, SampleJudgementTest, testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
