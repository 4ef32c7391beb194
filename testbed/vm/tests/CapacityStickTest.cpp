#include "SharedGuestRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr std::int64_t MiB = 1024 * 1024;

// Fakes of 16 MiB sold as 64 MiB, formatted as sticks ship, with the kernel's own drivers: the
// plain test and then the capacity test on each, one boot for all.
SharedGuestRun& capacitySticks() {
    static SharedGuestRun run(R"sh(both_tests() {
    local out=$1 fs=$2 device=$3 mount=/mnt/$1
    mkdir -p "$out"
    make_volume "$fs" "$device"
    mount_volume "$fs" "$device" "$mount"
    "$CLI" "$mount" > /run/scratch/plain.out 2> /run/scratch/plain.err
    echo $? > "$out/plain.status"
    tail -n 3 /run/scratch/plain.out > "$out/plain.tail"
    cp /run/scratch/plain.err "$out/plain.err"
    rm -f "$mount"/*.XXX
    "$CLI" --capacity "$mount" > "$out/capacity.out" 2> "$out/capacity.err"
    echo $? > "$out/capacity.status"
    umount "$mount" || fail "cannot unmount $mount"
}
both_tests wrap-fat32 fat32 "$(wraparound_fake wrapfat 16 4)"
both_tests limbo-fat32 fat32 "$(limbo_fake limbofat 16 64)"
both_tests wrap-exfat exfat "$(wraparound_fake wrapexfat 16 4)"
both_tests limbo-exfat exfat "$(limbo_fake limboexfat 16 64)"
)sh",
                              600s);
    return run;
}

class CapacityStickTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &capacitySticks().get();
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
    }

    std::string file(const std::string& name) const { return run_->file(GetParam() + "/" + name); }
    std::optional<std::int64_t> number(const std::string& name) const {
        return numberIn(*run_, GetParam() + "/" + name);
    }
    // The figure of the capacity log's line that holds text, digit grouping taken out.
    std::optional<std::int64_t> figure(const std::string& text) const {
        for (const std::string& line : linesOf(file("capacity.out"))) {
            if (line.find(text) != std::string::npos) {
                std::string digits;
                for (const char c : line) {
                    if (c >= '0' && c <= '9') {
                        digits += c;
                    }
                }
                return std::stoll(digits);
            }
        }
        return std::nullopt;
    }

    const GuestRun* run_ = nullptr;
};

// What the plain test made of the same fake is recorded beside, not judged: its blocks all hold
// the same bytes, so what it finds depends on where the file system keeps its own data.
TEST_P(CapacityStickTest, TheCapacityTestFailsTheFakeAndMeasuresItsRealSize) {
    RecordProperty("PlainStatus", std::to_string(number("plain.status").value_or(-1)));
    std::printf("%s: plain test exit %lld, %s", GetParam().c_str(),
                static_cast<long long>(number("plain.status").value_or(-1)),
                file("plain.err").c_str());
    std::printf("%s", file("capacity.out").c_str());

    EXPECT_EQ(number("capacity.status"), 1) << file("capacity.err");
    // After the one line that says the machine may sleep: the guest has no login manager.
    EXPECT_THAT(file("capacity.err"),
                testing::StartsWith("orvalin-cli: the machine may go to sleep during the test: "));
    EXPECT_THAT(file("capacity.err"), testing::HasSubstr("\nFAIL "));
    const std::optional<std::int64_t> good = figure(" bytes hold their data");
    const std::optional<std::int64_t> lost = figure(" bytes lost");
    ASSERT_TRUE(good && lost) << file("capacity.out");
    // No more than the real 16 MiB can hold data; most of the 48 MiB beyond is lost.
    EXPECT_LE(*good, 16 * MiB);
    EXPECT_GE(*lost, 40 * MiB);
    const std::optional<std::int64_t> capacity = figure("Real capacity as measured: ");
    if (GetParam().starts_with("wrap")) {
        ASSERT_TRUE(capacity) << file("capacity.out");
        EXPECT_LE(*capacity, 16 * MiB);
        EXPECT_GE(*capacity, 12 * MiB);
        EXPECT_THAT(file("capacity.out"), HasSubstr(": overwritten, they hold the data of "));
    } else {
        // Lost writes leave zeros, not another block's data: nothing to measure the size by.
        EXPECT_FALSE(capacity) << file("capacity.out");
    }
}

INSTANTIATE_TEST_SUITE_P(Sticks, CapacityStickTest,
                         testing::Values("wrap-fat32", "limbo-fat32", "wrap-exfat", "limbo-exfat"));

} // namespace
