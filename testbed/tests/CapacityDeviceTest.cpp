// The capacity test against f3write + f3read on identical devices: each fake is built twice,
// once for each tool, and the bytes each reports lost must agree.
#include "DeviceTest.h"
#include "engine/CapacityRun.h"
#include "engine/IoException.h"
#include "engine/tests/RecordingWindow.h"
#include "platform/SystemFileService.h"
#include "testbed/Deadline.h"
#include "testbed/Devices.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

constexpr std::int64_t MiB = 1024 * 1024;

enum class Fake { Healthy, Wraps, Limbo, DroppedRange, BadSector };

struct CapacityCase {
    const char* name;
    const char* fileSystem;
    Fake fake;
    // Small on FUSE, where the device script serves many small requests.
    std::int64_t bytes;
};

void PrintTo(const CapacityCase& c, std::ostream* out) {
    *out << c.name;
}

DeviceSetup deviceFor(const CapacityCase& c, const std::string& scratch) {
    DeviceSetup setup;
    switch (c.fake) {
    case Fake::Healthy:
        setup = ramDisk(c.bytes);
        break;
    case Fake::Wraps:
        // Sold as four times what it holds.
        setup = wrappingDisk(scratch, c.bytes / 4, 4);
        break;
    case Fake::Limbo:
        // Writes past the first quarter are dropped and read back as zeros.
        setup = stuckSectorsDisk(scratch, c.bytes, c.bytes / 4, c.bytes);
        // As on the wrapping fake, a journal past the real size would keep ext4 from mounting.
        setup.formatOptions = {"-O", "^has_journal"};
        break;
    case Fake::DroppedRange:
        setup = stuckSectorsDisk(scratch, c.bytes, c.bytes * 3 / 4, c.bytes * 3 / 4 + 2 * MiB);
        break;
    case Fake::BadSector:
        setup = stuckSectorsDisk(scratch, c.bytes, c.bytes * 3 / 4, c.bytes * 3 / 4 + 4096,
                                 BadSectors::FailReads);
        break;
    }
    if (std::string(c.fileSystem) == "ext4") {
        // No blocks kept for root: f3write stops at the space a user may take, the test goes
        // on into root's share, and on a fake the extra blocks may land on real storage.
        setup.formatOptions.insert(setup.formatOptions.end(), {"-m", "0"});
    } else {
        setup.formatOptions.clear();
    }
    setup.fileSystem = c.fileSystem;
    return setup;
}

struct OrvalinResult {
    std::vector<std::string> log;
    CapacityFigures figures;
    std::optional<int> exceptionCode;
    bool hung = false;
};

OrvalinResult runOrvalin(FaultyVolume& volume) {
    OrvalinResult result;
    SystemFileService files(volume.table());
    RecordingWindow window;
    CapacitySettings settings;
    settings.runId = 0x0c0ffee;
    CapacityRun run({window, files, [] { return std::string("1:08:05 PM"); }}, settings);
    const Deadline deadline(std::chrono::seconds(150), [&volume] { volume.pullOut(); });
    try {
        run.execute();
    } catch (const IoException& error) {
        result.exceptionCode = error.code();
    }
    result.hung = deadline.expired();
    result.log = window.log;
    result.figures = run.figures();
    return result;
}

std::string outputOf(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    ::pclose(pipe);
    return output;
}

// The sectors f3read counts on a line such as "Data LOST: 69.03 MB (134832 sectors)".
std::optional<std::int64_t> f3Sectors(const std::string& output, const std::string& label) {
    const std::size_t line = output.find(label);
    const std::size_t open = output.find('(', line);
    if (line == std::string::npos || open == std::string::npos) {
        return std::nullopt;
    }
    return std::atoll(output.c_str() + open + 1);
}

class CapacityDeviceTest : public DeviceTest, public testing::WithParamInterface<CapacityCase> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (!IsSkipped() && outputOf("command -v f3read f3write").empty()) {
            GTEST_SKIP() << "f3 is not installed (Debian package f3)";
        }
    }
};

TEST_P(CapacityDeviceTest, LosesWhatF3LosesOnTheSameDevice) {
    const CapacityCase& c = GetParam();
    const auto setup = [&c](const std::string& scratch) { return deviceFor(c, scratch); };
    OrvalinResult ours;
    {
        const auto volume = makeVolume(setup);
        ASSERT_TRUE(volume);
        ours = runOrvalin(*volume);
    }
    std::string f3;
    std::string f3Cached;
    {
        const auto volume = makeVolume(setup);
        ASSERT_TRUE(volume);
        const std::string path = "'" + volume->mountPath() + "'";
        f3 = outputOf("timeout 150 f3write " + path);
        // f3read drops the file's cache but not the device's, which a FUSE daemon reads
        // through: there it would read back what was written from memory and pass any fake.
        f3Cached = outputOf("timeout 150 f3read " + path);
        outputOf("blockdev --flushbufs \"$(findmnt -no SOURCE " + path + ")\"");
        f3 += outputOf("timeout 150 f3read " + path);
    }

    ASSERT_FALSE(ours.hung);
    ASSERT_FALSE(ours.exceptionCode.has_value()) << "I/O exception " << *ours.exceptionCode;
    ASSERT_TRUE(ours.figures.readBackDone) << testing::PrintToString(ours.log);
    const std::optional<std::int64_t> f3Lost = f3Sectors(f3, "Data LOST:");
    const std::optional<std::int64_t> f3Ok = f3Sectors(f3, "Data OK:");
    ASSERT_TRUE(f3Lost && f3Ok) << f3;
    const std::int64_t theirs = *f3Lost * 512;
    const std::int64_t tested = ours.figures.goodBytes + ours.figures.lostBytes;
    RecordProperty("OrvalinLostBytes", std::to_string(ours.figures.lostBytes));
    RecordProperty("F3LostBytes", std::to_string(theirs));
    RecordProperty("OrvalinGoodBytes", std::to_string(ours.figures.goodBytes));
    RecordProperty("F3OkBytes", std::to_string(*f3Ok * 512));
    RecordProperty("F3LostBytesWithTheDeviceCache",
                   std::to_string(f3Sectors(f3Cached, "Data LOST:").value_or(-1) * 512));
    const std::int64_t theirsTested = (*f3Ok + *f3Lost) * 512;
    std::printf("%s: orvalin lost %lld of %lld bytes, f3read lost %lld of %lld (%lld with the "
                "device's cache left)\n",
                c.name, static_cast<long long>(ours.figures.lostBytes),
                static_cast<long long>(tested), static_cast<long long>(theirs),
                static_cast<long long>(theirsTested),
                static_cast<long long>(f3Sectors(f3Cached, "Data LOST:").value_or(-1) * 512));

    for (std::size_t i = 0; i < ours.log.size() && i < 30; ++i) {
        std::printf("  %s\n", ours.log[i].c_str());
    }
    if (c.fake == Fake::Healthy) {
        EXPECT_EQ(ours.figures.lostBytes, 0);
        EXPECT_EQ(ours.log.end()[-4], "0 errors");
    }
    if (c.fake == Fake::BadSector) {
        // f3read reads nothing of a file past its first read error, so it has no figure to
        // agree with: the sector itself is what must be lost, and no more, through FUSE too.
        EXPECT_EQ(ours.figures.lostBytes, 4096);
    } else {
        // f3write leaves some free space untested, which on a fake may hold good or lost
        // blocks: beyond 1% of f3's figure, the two may differ by those bytes.
        const std::int64_t untested = std::max<std::int64_t>(tested - theirsTested, 0);
        EXPECT_LE(std::abs(ours.figures.lostBytes - theirs), theirs / 100 + untested) << f3;
    }
    EXPECT_EQ(ours.figures.overwrittenFound, c.fake == Fake::Wraps);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CapacityDeviceTest,
    testing::Values(CapacityCase{"HealthyExt4", "ext4", Fake::Healthy, 64 * MiB},
                    CapacityCase{"WrapsExt4", "ext4", Fake::Wraps, 128 * MiB},
                    CapacityCase{"LimboExt4", "ext4", Fake::Limbo, 64 * MiB},
                    CapacityCase{"DroppedRangeExt4", "ext4", Fake::DroppedRange, 64 * MiB},
                    CapacityCase{"BadSectorExt4", "ext4", Fake::BadSector, 64 * MiB},
                    CapacityCase{"HealthyExfat", "exfat", Fake::Healthy, 32 * MiB},
                    CapacityCase{"WrapsExfat", "exfat", Fake::Wraps, 64 * MiB},
                    CapacityCase{"LimboExfat", "exfat", Fake::Limbo, 32 * MiB},
                    CapacityCase{"DroppedRangeExfat", "exfat", Fake::DroppedRange, 32 * MiB},
                    CapacityCase{"BadSectorExfat", "exfat", Fake::BadSector, 32 * MiB}),
    [](const testing::TestParamInfo<CapacityCase>& tested) { return tested.param.name; });

} // namespace
