/*
 * Runs the tool against a healthy 64 MiB RAM stick formatted first as FAT32 and then as exFAT, in
 * one shared boot. Each parameterized test reads its results from the folder named after its file
 * system. It checks the exact log, the allowed standard error lines, the checker's status, the
 * file that was there before, and the free space left.
 */
#include "SharedGuestRun.h"

#include "util/IntToStrWithCommas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace std::chrono_literals;
using testing::ElementsAreArray;
using testing::SizeIs;

// Each file system on a healthy 64 MiB stick, one boot for both.
SharedGuestRun& healthySticks() {
    static SharedGuestRun run("test_stick fat32 fat32 \"$(ram_device fat32 64)\"\n"
                              "test_stick exfat exfat \"$(ram_device exfat 64)\"\n",
                              240s);
    return run;
}

class HealthyStickTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string reason = GuestMachine::unavailableReason();
        if (!reason.empty()) {
            GTEST_SKIP() << reason;
        }
        run_ = &healthySticks().get();
        ASSERT_EQ(run_->exitStatus, 0) << run_->describe();
    }

    const GuestRun& run() const { return *run_; }
    // Prefixes names with the file system's folder, so file("cli.out") reads fat32/cli.out in the
    // fat32 test.
    std::string file(const std::string& name) const { return run_->file(GetParam() + "/" + name); }

private:
    const GuestRun* run_ = nullptr;
};

TEST_P(HealthyStickTest, TheLogIsExactlyTheHealthyLogOfOneFile) {
    const std::vector<TestFileFacts> files = testFilesOf(run(), GetParam());
    ASSERT_THAT(files, SizeIs(1)) << run().describe();
    // The test file's name must match a pattern such as 9-05-31_PM.XXX or 14-05-31.XXX.
    EXPECT_TRUE(std::regex_match(files[0].name, std::regex(R"(\d{1,2}-\d\d-\d\d(_[AP]M)?\.XXX)")))
        << files[0].name;
    // The byte count, formatted by IntToStrWithCommas, appears twice in the exact log: once after
    // the first line and once at the end.
    const std::string tested =
        IntToStrWithCommas(static_cast<std::int64_t>(files[0].bytes)) + " bytes tested";
    const std::vector<std::string> healthyLog{"Testing \"/mnt/" + GetParam() + "/" + files[0].name +
                                                  "\"",
                                              tested,
                                              " ",
                                              "Finished Testing",
                                              "0 errors",
                                              tested};

    // ElementsAreArray demands the same lines in the same order, with nothing extra.
    EXPECT_THAT(linesOf(file("cli.out")), ElementsAreArray(healthyLog)) << run().describe();
    // Standard error holds the verdict, a warning about the file put there before, the remarks
    // of the quick look that the file calls for, and that the machine may sleep: the guest has
    // no login manager to keep it awake.
    const auto expected = [](const std::string& line) {
        return line.starts_with("PASS ") || line.starts_with("orvalin-cli: warning: ") ||
               line.starts_with("orvalin-cli: the machine may go to sleep during the test: ") ||
               line.ends_with("whose fill would overwrite the 1 file on the drive") ||
               line.find("of free space without writing it") != std::string::npos ||
               line.find("to push the drive's own cache out") != std::string::npos;
    };
    // Every standard error line must match one allowed form; the two checks below then require the
    // quick look and the verdict to be present.
    for (const std::string& line : linesOf(file("cli.err"))) {
        EXPECT_TRUE(expected(line)) << line;
    }
    EXPECT_THAT(file("cli.err"), testing::HasSubstr("a quick check looks for a fake first"));
    EXPECT_THAT(file("cli.err"), testing::HasSubstr("PASS "));
    EXPECT_EQ(numberIn(run(), GetParam() + "/cli.status"), 0);
}

TEST_P(HealthyStickTest, TheCheckerFindsTheVolumeClean) {
    EXPECT_EQ(numberIn(run(), GetParam() + "/fsck.status"), 0) << file("fsck.out");
}

TEST_P(HealthyStickTest, AFileThatWasThereBeforeIsByteIdentical) {
    EXPECT_EQ(numberIn(run(), GetParam() + "/before.status"), 0) << file("before.cmp");
}

TEST_P(HealthyStickTest, AtMost1024BytesAreLeftFree) {
    const std::optional<std::int64_t> free = numberIn(run(), GetParam() + "/free");
    // A missing free file fails the test here instead of passing as nullopt.
    ASSERT_TRUE(free) << run().describe();
    EXPECT_LE(*free, 1024);
}

// The parameter itself, fat32 or exfat, is the test name.
INSTANTIATE_TEST_SUITE_P(FileSystems, HealthyStickTest, testing::Values("fat32", "exfat"),
                         [](const testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

} // namespace
