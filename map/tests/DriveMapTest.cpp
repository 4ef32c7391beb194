#include "map/DriveMap.h"
#include "SvgDocument.h"
#include "engine/CapacityRun.h"
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/ShrunkDevice.h"
#include "map/MapLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t FileBytes = 8 * 1024 * 1024;
constexpr std::int64_t Step = 256 * 1024;

// Two test files of a plain run at an even pace, with failed blocks at known places.
class PlainRunMap : public testing::Test {
protected:
    void SetUp() override {
        for (int file = 1; file <= 2; ++file) {
            recorder.fileStarted("/media/E/" + std::to_string(file) + ".XXX");
            for (std::int64_t at = 0; at < FileBytes; at += Step) {
                report(RunPhase::Writing, file, at, 0);
                recorder.measured({RunPhase::Writing, file, at, Step, 0.01});
            }
            recorder.fileEnded(FileBytes);
            report(RunPhase::Flushing, file, FileBytes, 0);
            for (std::int64_t at = 0; at < FileBytes; at += Step) {
                report(RunPhase::Verifying, file, at, at);
                recorder.measured({RunPhase::Verifying, file, at, Step, 0.002});
            }
            fileBase += FileBytes;
        }
        recorder.blocksFailed(oneBlockFailed(1, 100, 1117));
        for (std::int64_t block = 5000; block < 5008; ++block) {
            recorder.blocksFailed(oneBlockFailed(2, block, 0));
        }
        recorder.blocksFailed(oneBlockFailed(2, 12000, 1117));
        RunFigures ended;
        ended.phase = RunPhase::Ended;
        ended.bytesTested = ended.bytesVerified = 2 * FileBytes;
        recorder.progressed(ended);
        subject.recorder = &recorder;
        subject.spaceBytes = 2 * FileBytes;
    }

    void report(RunPhase phase, int file, std::int64_t position, std::int64_t verified) {
        RunFigures figures;
        figures.phase = phase;
        figures.fileNumber = file;
        figures.block = position / 512;
        figures.bytesTested = fileBase + (phase == RunPhase::Writing ? position : FileBytes);
        figures.bytesVerified = fileBase + verified;
        figures.bytesExpected = 2 * FileBytes;
        recorder.progressed(figures);
    }

    RunRecorder recorder;
    std::int64_t fileBase = 0;
    RunResult result;
    MapSubject subject;
    const MapScale scale{2 * FileBytes};
};

// The x where the map puts a byte offset, as SVG writes it.
void expectAt(const SvgElement& mark, std::int64_t offset, const MapScale& scale) {
    EXPECT_NEAR(mark.number("x"), scale.x(offset), 0.006) << "offset " << offset;
    EXPECT_NEAR(scale.offsetAt(mark.number("x")), static_cast<double>(offset),
                static_cast<double>(scale.spaceBytes) / MapLayout::PlotWidth / 100);
}

TEST_F(PlainRunMap, EachZoneHasAWriteAndAReadBarAtItsPlace) {
    subject.result = &result;
    const SvgDocument map = parseSvg(driveMapSvg(subject, MapTheme::Light));
    ASSERT_TRUE(map.wellFormed) << map.error;
    const std::int64_t zone = recorder.zoneBytes();
    ASSERT_EQ(recorder.zones().size(), static_cast<std::size_t>(2 * FileBytes / zone));
    for (const char* panel : {"write-speed", "read-speed"}) {
        const std::vector<const SvgElement*> bars = map.inGroup(panel, "rect");
        ASSERT_EQ(bars.size(), recorder.zones().size()) << panel;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            expectAt(*bars[i], static_cast<std::int64_t>(i) * zone, scale);
            EXPECT_NEAR(bars[i]->number("width"), scale.x(zone) - scale.x(0), 0.02);
        }
    }
    // The read-back went at one pace: every bar as high as the others.
    const std::vector<const SvgElement*> reads = map.inGroup("read-speed", "rect");
    for (const SvgElement* bar : reads) {
        EXPECT_NEAR(bar->number("height"), reads[0]->number("height"), 0.02);
    }
}

TEST_F(PlainRunMap, FailedBlocksAreMarkedAtTheirPlacesByKind) {
    subject.result = &result;
    const SvgDocument map = parseSvg(driveMapSvg(subject, MapTheme::Dark));
    ASSERT_TRUE(map.wellFormed) << map.error;
    const std::vector<const SvgElement*> ioErrors = map.inGroup("failures-io-error", "rect");
    ASSERT_EQ(ioErrors.size(), 2U);
    expectAt(*ioErrors[0], 100 * 512, scale);
    expectAt(*ioErrors[1], FileBytes + 12000 * 512, scale);
    const std::vector<const SvgElement*> mismatches = map.inGroup("failures-mismatch", "rect");
    ASSERT_EQ(mismatches.size(), 1U);
    expectAt(*mismatches[0], FileBytes + 5000 * 512, scale);
    EXPECT_GE(mismatches[0]->number("width"), 1.5) << "a few blocks still show";
    EXPECT_EQ(map.withId("real-capacity"), nullptr) << "only the capacity test measures it";
}

// Texts are the user's: a heading holding XML's special characters, too long for one line,
// reads back as it was given.
TEST_F(PlainRunMap, TheHeadingIsEscapedAndTheRunMayStillGoOn) {
    subject.heading = R"(FAIL E: (/media/a&b <"x">): 16,777,216 bytes tested and verified from )"
                      R"(the medium, 3 errors, 1 h 52 min, write 4.8 MB/s, read 22.3 MB/s)";
    for (const MapTheme theme : {MapTheme::Light, MapTheme::Dark}) {
        const SvgDocument map = parseSvg(driveMapSvg(subject, theme));
        ASSERT_TRUE(map.wellFormed) << map.error;
        EXPECT_EQ(map.textOf("heading"), subject.heading);
        bool goesOn = false;
        for (const SvgElement& element : map.elements) {
            goesOn = goesOn || element.text.find("the run goes on") != std::string::npos;
        }
        EXPECT_TRUE(goesOn) << "no result yet";
        const SvgElement& background = map.elements[1];
        EXPECT_NE(map.withId("heading")->attributes.at("fill"), background.attributes.at("fill"));
    }
}

// A label holds whatever its file system lets it hold. XML 1.0 allows no control characters and
// no bytes that are not UTF-8, not even as references: the map must still parse, and show them.
TEST_F(PlainRunMap, ControlCharactersAndStrayBytesOfALabelShowAndKeepTheMapWellFormed) {
    struct Case {
        std::string label;
        std::string shown;
    };
    const Case cases[] = {
        {"\x1b[31mRED\x1b]0;X\a", "\u241b[31mRED\u241b]0;X\u2407"},
        {"<b>bold</b>\ttab", "<b>bold</b>\ttab"},
        {std::string("a\0b\x7f", 4), "a\u2400b\x7f"},
        {"caf\xe9 \xc0\xaf \xed\xa0\x80", "caf\ufffd \ufffd\ufffd \ufffd\ufffd\ufffd"},
        {"\xef\xbf\xbe \xf0\x9f\x92\xbe", "\ufffd \U0001F4BE"},
    };
    for (const Case& c : cases) {
        subject.heading = "PASS E: (/media/" + c.label + ")";
        const SvgDocument map = parseSvg(driveMapSvg(subject, MapTheme::Light));
        ASSERT_TRUE(map.wellFormed) << map.error << " for " << c.shown;
        EXPECT_EQ(map.textOf("heading"), "PASS E: (/media/" + c.shown + ")");
    }
}

// A drive that claims four times the storage it has and wraps its upper addresses onto the
// lower ones: the capacity test's real capacity is a line at the end of what the drive holds.
TEST(CapacityRunMap, TheRealCapacityOfAWrapAroundFakeIsALineAtItsPlace) {
    constexpr std::int64_t Claimed = 8192 * 512;
    constexpr std::int64_t Real = 2048 * 512;
    ShrunkDevice device(Claimed, Real);
    RecordingWindow window;
    RunRecorder recorder;
    CapacitySettings settings;
    settings.maxBlocksPerFile = 2048;
    CapacityRun run({window, device, [] { return std::string("09:04:05"); }, &recorder}, settings);
    run.execute();
    RunResult result = run.result();
    result.kind = RunKind::Capacity;
    ASSERT_TRUE(result.capacity.overwrittenFound);

    MapSubject subject{&recorder, &result, Claimed, "FAIL E:"};
    const SvgDocument map = parseSvg(driveMapSvg(subject, MapTheme::Light));
    ASSERT_TRUE(map.wellFormed) << map.error;
    const SvgElement* line = map.withId("real-capacity");
    ASSERT_NE(line, nullptr);
    const MapScale scale{Claimed};
    EXPECT_NEAR(scale.offsetAt(line->number("x1")), static_cast<double>(Real), Claimed / 1000.0);
    EXPECT_EQ(line->number("x1"), line->number("x2")) << "across the map";
    EXPECT_LT(line->number("y1"), MapLayout::ReadTop);
    EXPECT_GT(line->number("y2"), MapLayout::FailuresTop);
    // The first three files' storage went to the last: their blocks are marked overwritten.
    const std::vector<const SvgElement*> overwritten = map.inGroup("failures-overwritten", "rect");
    ASSERT_FALSE(overwritten.empty());
    EXPECT_NEAR(overwritten.front()->number("x"), scale.x(0), 0.006);
}

// A quick check on a drive that claims 64 MiB and keeps what lies below 32 MiB: each sample at
// its place in the row of those that held or of those that were lost, and the bounds the
// verdict gives as lines.
TEST(QuickCheckMap, SamplesShowHeldOrLostAtTheirPlacesBetweenTheBounds) {
    constexpr std::int64_t MiB = 1024 * 1024;
    RunResult result;
    result.kind = RunKind::Quick;
    result.quick.claimedBytes = 64 * MiB;
    QuickResult& quick = result.quick.result;
    for (std::int64_t i = 0; i < 8; ++i) {
        quick.places.push_back({i * 8 * MiB + MiB, i < 4});
    }
    quick.samples = 8;
    quick.lost = 4;
    quick.usableLow = 32 * MiB;
    quick.usableHigh = 41 * MiB;
    const MapSubject subject{nullptr, &result, 64 * MiB, "FAIL E:"};
    const SvgDocument map = parseSvg(driveMapSvg(subject, MapTheme::Dark));
    ASSERT_TRUE(map.wellFormed) << map.error;
    const MapScale scale{64 * MiB};
    const std::vector<const SvgElement*> held = map.inGroup("samples-held", "rect");
    const std::vector<const SvgElement*> lost = map.inGroup("samples-lost", "rect");
    ASSERT_EQ(held.size(), 4U);
    ASSERT_EQ(lost.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) {
        expectAt(*held[i], quick.places[i].position, scale);
        expectAt(*lost[i], quick.places[i + 4].position, scale);
    }
    ASSERT_NE(map.withId("usable-low"), nullptr);
    ASSERT_NE(map.withId("usable-high"), nullptr);
    EXPECT_NEAR(map.withId("usable-low")->number("x1"), scale.x(32 * MiB), 0.006);
    EXPECT_NEAR(map.withId("usable-high")->number("x1"), scale.x(41 * MiB), 0.006);
}

} // namespace
