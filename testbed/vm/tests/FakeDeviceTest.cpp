/*
 * Checks the two kinds of fake device from the guest scripts directly, without a file system. One
 * boot writes 64 KiB of random data to each device and reads it back. The tests compare SHA-256
 * hashes with those of the data and of 64 KiB of zeros.
 */
#include "SharedGuestRun.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t SectorsPerMiB = MiB / 512;

// 64 KiB of random data written past the real part of each fake, and into it; what comes back
// is compared through its hash.
SharedGuestRun& fakes() {
    static SharedGuestRun run(R"(mkdir wrap limbo
head -c 65536 /dev/urandom > /run/scratch/data
sha256sum < /run/scratch/data > written.sha
head -c 65536 /dev/zero | sha256sum > zeros.sha

wrap=$(wraparound_fake wrap 16 4)
sectors "$wrap" > wrap/sectors
write_at "$wrap" $((3 * 16 + 5)) /run/scratch/data
read_at "$wrap" 5 | sha256sum > wrap/real.sha

limbo=$(limbo_fake limbo 16 64)
sectors "$limbo" > limbo/sectors
write_at "$limbo" 40 /run/scratch/data
read_at "$limbo" 40 | sha256sum > limbo/beyond.sha
write_at "$limbo" 5 /run/scratch/data
read_at "$limbo" 5 | sha256sum > limbo/real.sha
)",
                              120s);
    return run;
}

class FakeDeviceTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &fakes().get();
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
        // If the random data hashed like zeros, a lost write could not be told apart from a kept
        // one.
        ASSERT_NE(run_->file("written.sha"), run_->file("zeros.sha")) << run_->describe();
    }

    const GuestRun* run_ = nullptr;
};

TEST_F(FakeDeviceTest, AWraparoundFakeClaimsItsCopiesAndTheTopCopyLandsOnTheRealBytes) {
    // A wraparound fake with 16 real and 4 copies claims 4 * 16 MiB. The write at 3 * 16 + 5 lies
    // in the top copy, at the same place as 5 in the real part.
    EXPECT_EQ(numberIn(*run_, "wrap/sectors"), 4 * 16 * SectorsPerMiB);
    EXPECT_EQ(run_->file("wrap/real.sha"), run_->file("written.sha")) << run_->describe();
}

TEST_F(FakeDeviceTest, ALimboFakeLosesWhatGoesBeyondItsRealPartAndKeepsWhatGoesIntoIt) {
    EXPECT_EQ(numberIn(*run_, "limbo/sectors"), 64 * SectorsPerMiB);
    EXPECT_EQ(run_->file("limbo/beyond.sha"), run_->file("zeros.sha")) << run_->describe();
    EXPECT_EQ(run_->file("limbo/real.sha"), run_->file("written.sha")) << run_->describe();
}

} // namespace
