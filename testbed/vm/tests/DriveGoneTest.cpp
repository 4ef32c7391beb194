#include "SharedGuestRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr std::int64_t MaxLinesAfterGoing = 10;
// The guest runs system calls about 14 times slower than the host, where the run ends within
// 2 s of its drive going away.
constexpr std::int64_t MaxMillisecondsAfterGoing = 10000;

// How a stick goes away mid-run: a device-mapper table that fails every read and write over
// its whole device, or its SCSI disk removed as the kernel removes a USB stick pulled out.
const char* const ways[] = {"failing", "removed"};

SharedGuestRun& pulledSticks() {
    static SharedGuestRun run(
        "pulled_stick failing fat32 failing\npulled_stick removed fat32 removed\n", 400s);
    return run;
}

// The bytes of the last "N bytes tested" line of the log, or -1 when it has none.
std::int64_t bytesTested(const std::vector<std::string>& log) {
    for (auto line = log.rbegin(); line != log.rend(); ++line) {
        if (line->ends_with(" bytes tested")) {
            std::string digits;
            for (const char c : *line) {
                if (c >= '0' && c <= '9') {
                    digits += c;
                } else if (c == ' ') {
                    break;
                }
            }
            return std::stoll(digits);
        }
    }
    return -1;
}

class DriveGoneTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &pulledSticks().get();
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
    }

    std::string file(const std::string& name) const {
        return run_->file(std::string(GetParam()) + "/" + name);
    }
    std::optional<std::int64_t> number(const std::string& name) const {
        return numberIn(*run_, std::string(GetParam()) + "/" + name);
    }

    const GuestRun* run_ = nullptr;
};

TEST_P(DriveGoneTest, TheRunEndsSoonSayingTheDriveWentAway) {
    const std::vector<std::string> log = linesOf(file("cli.out"));
    const std::string failure =
        "the log:\n" + excerpt(file("cli.out")) + "standard error:\n" + excerpt(file("cli.err"));

    EXPECT_EQ(number("cli.status"), 2) << failure;
    EXPECT_THAT(file("cli.err"), HasSubstr("went away")) << failure;
    const std::optional<std::int64_t> before = number("lines.before");
    ASSERT_TRUE(before) << run_->describe();
    EXPECT_LE(static_cast<std::int64_t>(log.size()) - *before, MaxLinesAfterGoing) << failure;
    EXPECT_LE(number("milliseconds").value_or(-1), MaxMillisecondsAfterGoing) << failure;
    EXPECT_LE(bytesTested(log), number("bytes").value_or(0)) << failure;
}

INSTANTIATE_TEST_SUITE_P(Fat32, DriveGoneTest, testing::ValuesIn(ways),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

} // namespace
