/*
 * Checks the quick check against four fake sticks and two healthy ones, all run by one shared
 * guest boot. Each case reads the files the guest script left under "<case>/<run>/": cli.status,
 * cli.err, report.json and left. SetUp skips every case when no guest machine is available.
 * Otherwise it requires the whole script to have exited with status 0 before any case reads its
 * files. The first SetUp to call quickSticks().get() boots the guest, and every later case reuses
 * that result.
 */
#include "SharedGuestRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr std::int64_t MiB = 1024 * 1024;
// These two must match the 32 and 128 passed to limbo_fake in the script; the fake tests compare
// the reported bounds and claimed size against them.
constexpr int RealMiB = 32;
constexpr int ClaimedMiB = 128;
// Must match the trailing 20 on the two healthy lines of the script, or the loop reads runs that
// were never made.
constexpr int HealthyRuns = 20;

// Fakes of both kinds with each file system, and a healthy stick of each checked twenty times,
// all in one boot. The guest's RAM holds every device's storage: each fake goes once checked.
SharedGuestRun& quickSticks() {
    // A function-local static, so the run is built on the first call only; the 840 s limit covers
    // the whole script, all six cases together.
    static SharedGuestRun run(
        "quick_stick fat32-wrap fat32 \"$(wraparound_fake fw 32 4)\"; forget_fake fw\n"
        "quick_stick exfat-wrap exfat \"$(wraparound_fake ew 32 4)\"; forget_fake ew\n"
        "quick_stick fat32-limbo fat32 \"$(limbo_fake fl 32 128)\"; forget_fake fl\n"
        "quick_stick exfat-limbo exfat \"$(limbo_fake el 32 128)\"; forget_fake el\n"
        "quick_stick fat32-healthy fat32 \"$(ram_device fh 64)\" 20\n"
        "quick_stick exfat-healthy exfat \"$(ram_device eh 64)\" 20\n",
        840s);
    return run;
}

class QuickStickTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &quickSticks().get();
        // An ASSERT in SetUp ends the case before its body runs, so no case reads files of a
        // failed script.
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
    }

    std::string file(const std::string& caseName, int run, const std::string& name) const {
        // For example, ("fat32-wrap", 1, "cli.err") reads "fat32-wrap/1/cli.err" from the run.
        return run_->file(caseName + "/" + std::to_string(run) + "/" + name);
    }
    nlohmann::json quickOf(const std::string& caseName, int run) const {
        const nlohmann::json report =
            nlohmann::json::parse(file(caseName, run, "report.json"), nullptr, false);
        if (report.is_discarded() || !report.contains("drives")) {
            // A null result, so the caller's contains("quick") check fails with the error text
            // shown.
            return {};
        }
        // Only the first drive of the report is looked at; each case tests one device.
        return report["drives"][0];
    }

    // Points into the static run, which outlives every case.
    const GuestRun* run_ = nullptr;
};

class QuickFakeStickTest : public QuickStickTest {};

// Both fakes fail, and the capacity named holds the real size within the bounds given; the
// figures are in allocation order, which the verdict says.
TEST_P(QuickFakeStickTest, FailsAndFindsTheRealSize) {
    const std::string name = GetParam();
    const std::string err = file(name, 1, "cli.err");
    // numberIn gives an optional, so a missing or non-numeric status compares unequal to 1.
    EXPECT_EQ(numberIn(*run_, name + "/1/cli.status"), 1) << err;
    EXPECT_THAT(err, HasSubstr("FAIL ")) << err;
    EXPECT_THAT(err, HasSubstr("in allocation order")) << err;
    const nlohmann::json drive = quickOf(name, 1);
    ASSERT_TRUE(drive.contains("quick")) << err;
    const nlohmann::json& quick = drive["quick"];
    EXPECT_GE(quick["samples"].get<std::int64_t>(), 1000) << err;
    EXPECT_EQ(quick["claimedBytes"].get<std::int64_t>(), ClaimedMiB * MiB);
    ASSERT_FALSE(quick["usableBytesAtMost"].is_null()) << err;
    // Together with the next check, this requires usableBytesAtLeast <= 33554432 (32 MiB) <=
    // usableBytesAtMost.
    EXPECT_LE(quick["usableBytesAtLeast"].get<std::int64_t>(), RealMiB * MiB) << err;
    EXPECT_GE(quick["usableBytesAtMost"].get<std::int64_t>(), RealMiB * MiB) << err;
    // A quarter of 128 MiB is 33554432 bytes, so the check must have written less than the real 32
    // MiB.
    EXPECT_LT(quick["bytesWritten"].get<std::int64_t>(), ClaimedMiB * MiB / 4) << "no full fill";
    EXPECT_EQ(file(name, 1, "left"), "") << "its own files are removed";
    RecordProperty("Verdict", drive["verdictLine"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Sticks, QuickFakeStickTest,
                         testing::Values("fat32-wrap", "exfat-wrap", "fat32-limbo", "exfat-limbo"));

class QuickHealthyStickTest : public QuickStickTest {};

TEST_P(QuickHealthyStickTest, PassesEveryTimeAndLeavesTheVolumeSound) {
    const std::string name = GetParam();
    // Each healthy case is checked for runs 1 through 20; the first failing status stops the case.
    for (int run = 1; run <= HealthyRuns; ++run) {
        const std::string err = file(name, run, "cli.err");
        ASSERT_EQ(numberIn(*run_, name + "/" + std::to_string(run) + "/cli.status"), 0)
            << "run " << run << ": " << err;
        EXPECT_THAT(err, HasSubstr("PASS ")) << err;
        EXPECT_EQ(file(name, run, "left"), "") << "run " << run;
    }
    // One fsck of the volume after all runs, not one per run.
    EXPECT_EQ(numberIn(*run_, name + "/fsck.status"), 0) << run_->file(name + "/fsck.out");
    RecordProperty("Verdict", quickOf(name, HealthyRuns)["verdictLine"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Sticks, QuickHealthyStickTest,
                         testing::Values("fat32-healthy", "exfat-healthy"));

} // namespace
