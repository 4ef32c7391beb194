#include "DeviceTest.h"
#include "cli/tests/CliProcess.h"
#include "testbed/Devices.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace {

using testing::HasSubstr;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t Claimed = 256 * MiB;
constexpr std::int64_t Real = Claimed / 4;
constexpr int UserFileCount = 12;
constexpr std::int64_t UserFileBytes = 2 * MiB;

// The photos a user put on the stick before testing it, and what each held.
struct UserFiles {
    std::vector<std::string> paths;
    std::vector<std::string> contents;
};

UserFiles writeUserFiles(const std::string& folder) {
    UserFiles files;
    std::mt19937_64 random(42);
    for (int i = 0; i < UserFileCount; ++i) {
        std::string content(static_cast<std::size_t>(UserFileBytes), '\0');
        for (char& byte : content) {
            byte = static_cast<char>(random());
        }
        const std::string path = folder + "/photo" + std::to_string(i) + ".jpg";
        std::ofstream(path, std::ios::binary) << content;
        files.paths.push_back(path);
        files.contents.push_back(std::move(content));
    }
    ::sync();
    return files;
}

// The files whose content on the medium is no longer what was written.
std::vector<std::string> damagedFiles(const UserFiles& files) {
    ::sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
    std::vector<std::string> damaged;
    for (std::size_t i = 0; i < files.paths.size(); ++i) {
        std::ifstream file(files.paths[i], std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        if (content != files.contents[i]) {
            damaged.push_back(files.paths[i]);
        }
    }
    return damaged;
}

struct KindCase {
    const char* name;
    std::vector<std::string> options;
    const char* told; // what the verdict says of the files on a fake
};

class QuickLookDeviceTest : public DeviceTest, public testing::WithParamInterface<KindCase> {
protected:
    // orvalin-cli with the case's options on the volume: its exit code and standard error.
    std::pair<int, std::string> runOn(const FaultyVolume& volume) {
        std::vector<std::string> args = GetParam().options;
        args.push_back(volume.mountPath());
        CliProcess cli(args);
        const int exitCode = cli.finish(std::chrono::seconds(300));
        return {exitCode, cli.err()};
    }
};

// A fake of 64 MiB sold as 256 MiB whose file system and files lie in its real part, as on a
// stick formatted before its fake size was set (block groups of 16 MiB keep the files near the
// start), with a dozen photos on it: every kind of run tells the fake and writes at most a sample
// onto them; a file the drive changed would be named.
TEST_P(QuickLookDeviceTest, AFakeDriveKeepsItsUsersFiles) {
    const auto volume = makeVolume([](const std::string& scratch) {
        DeviceSetup setup = wrappingDisk(scratch, Real, Claimed / Real);
        setup.formatOptions = {"-O", "^has_journal", "-b", "4096", "-g", "4096"};
        return setup;
    });
    ASSERT_TRUE(volume);
    const UserFiles files = writeUserFiles(volume->mountPath());
    ASSERT_THAT(damagedFiles(files), testing::IsEmpty()) << "the files lie past the real part";

    const auto [exitCode, err] = runOn(*volume);

    EXPECT_EQ(exitCode, 1) << err;
    EXPECT_THAT(err, HasSubstr("FAIL ")) << err;
    EXPECT_THAT(err, HasSubstr(GetParam().told)) << err;
    const std::vector<std::string> damaged = damagedFiles(files);
    EXPECT_LE(damaged.size(), 1U) << err;
    for (const std::string& path : damaged) {
        EXPECT_THAT(err, HasSubstr(path + " changed during the test")) << err;
    }
    RecordProperty("DamagedFiles", std::to_string(damaged.size()));
}

// A sound drive with the same files: every kind of run passes and leaves them as they were.
TEST_P(QuickLookDeviceTest, ASoundDrivePassesAndKeepsItsUsersFiles) {
    const auto volume = makeVolume([](const std::string&) { return ramDisk(Real * 2); });
    ASSERT_TRUE(volume);
    const UserFiles files = writeUserFiles(volume->mountPath());

    const auto [exitCode, err] = runOn(*volume);

    EXPECT_EQ(exitCode, 0) << err;
    EXPECT_THAT(err, HasSubstr("PASS ")) << err;
    EXPECT_THAT(damagedFiles(files), testing::IsEmpty()) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, QuickLookDeviceTest,
    testing::Values(
        KindCase{"Plain", {}, "the fill did not start, so the drive's 12 files were spared"},
        KindCase{"Capacity", {"--capacity"}, "the fill did not start"},
        KindCase{"Quick", {"--quick"}, "shown before any push"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
