#include "DeviceTest.h"
#include "cli/tests/CliProcess.h"
#include "testbed/Devices.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/statvfs.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t Claimed = 256 * MiB;
constexpr std::int64_t Real = Claimed / 4;

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().native());
    }
    return names;
}

std::int64_t freeBytesOf(const std::string& folder) {
    struct statvfs info {};
    ::statvfs(folder.c_str(), &info);
    return static_cast<std::int64_t>(info.f_bavail * info.f_frsize);
}

// orvalin-cli --quick on the volume, with its report; the report's drive entry.
struct QuickRun {
    int exitCode = -1;
    std::string err;
    nlohmann::json drive;
};

QuickRun runQuick(const FaultyVolume& volume) {
    const std::string report = volume.scratchFolder() + "/report.json";
    CliProcess cli({"--quick", "--report", report, volume.mountPath()});
    QuickRun run;
    run.exitCode = cli.finish(std::chrono::seconds(150));
    run.err = cli.err();
    std::ifstream file(report);
    const nlohmann::json parsed = nlohmann::json::parse(file, nullptr, false);
    if (!parsed.is_discarded() && parsed.contains("drives") && !parsed["drives"].empty()) {
        run.drive = parsed["drives"][0];
    }
    return run;
}

// A file system whose own structures all lie in the real part of a fake, as on a stick formatted
// before its fake size was set: no journal in the middle, 4 KiB blocks and so only two block
// groups, whose bitmaps and inodes lie together at the start.
DeviceSetup keptInTheRealPart(DeviceSetup setup) {
    setup.formatOptions = {"-O", "^has_journal", "-b", "4096"};
    return setup;
}

// A wrap-around fake whose cache of a few MiB serves the last writes. Without lazy inode table
// initialisation: ext4 would zero its tables in the background after mounting, and those writes
// would flush the cache at a moment of their own.
DeviceSetup wrappingBehindACache(const std::string& scratch) {
    DeviceSetup setup =
        keptInTheRealPart(cachedWrappingDisk(scratch, Real, Claimed / Real, 4 * MiB));
    setup.formatOptions.insert(setup.formatOptions.end(), {"-E", "nodiscard,lazy_itable_init=0"});
    return setup;
}

struct FakeCase {
    const char* name;
    std::function<DeviceSetup(const std::string&)> setup;
};

class QuickFakeTest : public DeviceTest, public testing::WithParamInterface<FakeCase> {};

// The fake fails, and the capacity it names holds the real size within the bounds it gives.
TEST_P(QuickFakeTest, FailsAndFindsTheRealSize) {
    const auto volume = makeVolume(GetParam().setup);
    ASSERT_TRUE(volume);
    const std::set<std::string> before = entriesOf(volume->mountPath());

    const QuickRun run = runQuick(*volume);

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("FAIL ")) << run.err;
    EXPECT_THAT(run.err, HasSubstr("by device offset")) << run.err;
    EXPECT_THAT(run.err, HasSubstr("to push the drive's own cache out")) << run.err;
    ASSERT_TRUE(run.drive.contains("quick")) << run.err;
    const nlohmann::json& quick = run.drive["quick"];
    EXPECT_GE(quick["samples"].get<std::int64_t>(), 1000);
    EXPECT_GT(quick["samplesLost"].get<std::int64_t>(), quick["samples"].get<std::int64_t>() / 2);
    EXPECT_EQ(quick["claimedBytes"].get<std::int64_t>(), Claimed);
    ASSERT_FALSE(quick["usableBytesAtMost"].is_null()) << run.err;
    EXPECT_LE(quick["usableBytesAtLeast"].get<std::int64_t>(), Real) << run.err;
    EXPECT_GE(quick["usableBytesAtMost"].get<std::int64_t>(), Real) << run.err;
    EXPECT_LE(quick["usableBytesAtMost"].get<std::int64_t>() -
                  quick["usableBytesAtLeast"].get<std::int64_t>(),
              64 * MiB)
        << run.err;
    EXPECT_LT(quick["bytesWritten"].get<std::int64_t>(), Claimed / 8) << "no full fill";
    EXPECT_EQ(entriesOf(volume->mountPath()), before) << "its own files are removed";
    RecordProperty("Verdict", run.drive["verdictLine"].get<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Fakes, QuickFakeTest,
                         testing::Values(FakeCase{"WrapAround",
                                                  [](const std::string& scratch) {
                                                      return keptInTheRealPart(wrappingDisk(
                                                          scratch, Real, Claimed / Real));
                                                  }},
                                         FakeCase{"Limbo",
                                                  [](const std::string& scratch) {
                                                      return keptInTheRealPart(stuckSectorsDisk(
                                                          scratch, Claimed, Real, Claimed,
                                                          BadSectors::LoseWrites));
                                                  }},
                                         FakeCase{"WrapAroundBehindACache", wrappingBehindACache}),
                         [](const auto& param) { return std::string(param.param.name); });

using QuickDeviceTest = DeviceTest;

// Twenty runs in a row on one healthy device, with a file of the user's on it: every one
// passes, warns of the file, leaves it as it was and removes its own.
TEST_F(QuickDeviceTest, AHealthyDrivePassesEveryTime) {
    const auto volume = makeVolume([](const std::string&) { return ramDisk(Claimed); });
    ASSERT_TRUE(volume);
    const std::string userFile = volume->mountPath() + "/mine.txt";
    std::ofstream(userFile) << "kept";
    const std::set<std::string> before = entriesOf(volume->mountPath());
    const std::int64_t freeBefore = freeBytesOf(volume->mountPath());

    for (int run = 0; run < 20; ++run) {
        const QuickRun result = runQuick(*volume);
        ASSERT_EQ(result.exitCode, 0) << "run " << run << ": " << result.err;
        EXPECT_THAT(result.err, HasSubstr("PASS "));
        EXPECT_THAT(result.err,
                    HasSubstr(volume->mountPath() + ") holds 1 file besides test files"));
        EXPECT_EQ(result.drive["quick"]["samplesLost"], 0);
        // What it held never exceeds the free space it found, though its samples spread over
        // the file system's own blocks too.
        EXPECT_LE(result.drive["quick"]["reservedBytes"], result.drive["drive"]["freeBytesBefore"])
            << result.err;
        ASSERT_EQ(entriesOf(volume->mountPath()), before) << "run " << run;
    }
    EXPECT_EQ(std::ifstream(userFile).rdbuf() != nullptr, true);
    std::string content;
    std::ifstream(userFile) >> content;
    EXPECT_EQ(content, "kept");
    EXPECT_NEAR(static_cast<double>(freeBytesOf(volume->mountPath())),
                static_cast<double>(freeBefore), static_cast<double>(MiB));
}

// A stop by Ctrl-C while the samples go out: the check ends with the signal's status and its
// files go with it.
TEST_F(QuickDeviceTest, AStopEndsTheCheckAndRemovesItsFiles) {
    const auto volume =
        makeVolume([](const std::string&) { return ramDisk(Claimed, {"delay-write=20ms"}); });
    ASSERT_TRUE(volume);
    const std::set<std::string> before = entriesOf(volume->mountPath());
    CliProcess cli({"--quick", volume->mountPath()});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (entriesOf(volume->mountPath()) == before &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(entriesOf(volume->mountPath()), before) << "the check made no files";
    cli.signal(SIGINT);

    EXPECT_EQ(cli.finish(std::chrono::seconds(60)), 130) << cli.err();
    EXPECT_THAT(cli.err(), HasSubstr("STOPPED ")) << cli.err();
    EXPECT_EQ(entriesOf(volume->mountPath()), before);
}

// A FUSE volume cannot reserve space without writing it: the quick check says so, names the
// full check and writes nothing.
TEST_F(QuickDeviceTest, AVolumeThatCannotReserveSpaceIsLeftAlone) {
    const auto volume = makeVolume([](const std::string&) {
        DeviceSetup setup = ramDisk(64 * MiB);
        setup.fileSystem = "exfat";
        return setup;
    });
    ASSERT_TRUE(volume);
    const std::set<std::string> before = entriesOf(volume->mountPath());
    const std::int64_t freeBefore = freeBytesOf(volume->mountPath());

    const QuickRun run = runQuick(*volume);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, StartsWith("NOT TESTED "));
    EXPECT_THAT(run.err, HasSubstr(volume->mountPath() + "): a FUSE file system"));
    EXPECT_THAT(run.err, HasSubstr("--capacity"));
    EXPECT_EQ(run.drive["verdict"], "NOT TESTED");
    EXPECT_EQ(entriesOf(volume->mountPath()), before);
    EXPECT_EQ(freeBytesOf(volume->mountPath()), freeBefore);
}

} // namespace
