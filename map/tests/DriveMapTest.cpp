#include "map/DriveMap.h"
#include "MemorySampleSpace.h"
#include "SvgDocument.h"
#include "engine/CapacityRun.h"
#include "engine/PlainRun.h"
#include "engine/tests/FakeDevice.h"
#include "engine/tests/RecordingWindow.h"
#include "engine/tests/ShrunkDevice.h"
#include "map/MapLayout.h"
#include "map/MapPalette.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr std::int64_t FileBytes = 8 * MiB;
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

// The x where the map puts a byte offset.
void expectAt(const SceneRect& mark, std::int64_t offset, const MapScale& scale) {
    EXPECT_NEAR(mark.x, scale.x(offset), 1e-9) << "offset " << offset;
    EXPECT_NEAR(scale.offsetAt(mark.x), static_cast<double>(offset),
                static_cast<double>(scale.spaceBytes) / MapLayout::PlotWidth / 100);
}

TEST_F(PlainRunMap, EachZoneHasAWriteAndAReadBarAtItsPlace) {
    subject.result = &result;
    const MapScene map = driveMapScene(subject, MapTheme::Light);
    const std::int64_t zone = recorder.zoneBytes();
    ASSERT_EQ(recorder.zones().size(), static_cast<std::size_t>(2 * FileBytes / zone));
    for (const char* panel : {"write-speed", "read-speed"}) {
        const std::vector<const SceneRect*> bars = map.in<SceneRect>(panel);
        ASSERT_EQ(bars.size(), recorder.zones().size()) << panel;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            expectAt(*bars[i], static_cast<std::int64_t>(i) * zone, scale);
            EXPECT_NEAR(bars[i]->width, scale.x(zone) - scale.x(0), 1e-9);
        }
    }
    // The read-back went at one pace: every bar as high as the others.
    const std::vector<const SceneRect*> reads = map.in<SceneRect>("read-speed");
    for (const SceneRect* bar : reads) {
        EXPECT_NEAR(bar->height, reads[0]->height, 0.02);
    }
}

TEST_F(PlainRunMap, FailedBlocksAreMarkedAtTheirPlacesByKind) {
    subject.result = &result;
    const MapScene map = driveMapScene(subject, MapTheme::Dark);
    const std::vector<const SceneRect*> ioErrors = map.in<SceneRect>("failures-io-error");
    ASSERT_EQ(ioErrors.size(), 2U);
    expectAt(*ioErrors[0], 100 * 512, scale);
    expectAt(*ioErrors[1], FileBytes + 12000 * 512, scale);
    const std::vector<const SceneRect*> mismatches = map.in<SceneRect>("failures-mismatch");
    ASSERT_EQ(mismatches.size(), 1U);
    expectAt(*mismatches[0], FileBytes + 5000 * 512, scale);
    EXPECT_GE(mismatches[0]->width, 1.5) << "a few blocks still show";
    EXPECT_TRUE(map.in<SceneLine>("real-capacity").empty()) << "only the capacity test measures it";
}

// Every label of the byte axis names its unit, as small as the space is.
TEST_F(PlainRunMap, TheByteAxisGivesItsUnitOnEveryLabel) {
    subject.result = &result;
    for (const std::int64_t space : {2 * FileBytes, std::int64_t{68'719'476'736}}) {
        subject.spaceBytes = space;
        const MapScene map = driveMapScene(subject, MapTheme::Light);
        int labels = 0;
        for (const SceneItem& item : map.items) {
            const auto* text = std::get_if<SceneText>(&item.shape);
            if (text != nullptr && text->y > MapLayout::AxisY && text->y < MapLayout::LegendTop) {
                ++labels;
                EXPECT_THAT(text->text, testing::MatchesRegex("[0-9.]+ (bytes|MB|GB)")) << space;
                EXPECT_NE(text->text, "1 bytes");
            }
        }
        EXPECT_GE(labels, 3) << space;
    }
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
        EXPECT_GE(map.inGroup("heading", "text").size(), 2U) << "too long for one line";
        EXPECT_NE(map.textOf("subtitle").find("the run goes on"), std::string::npos)
            << "no result yet";
        const SvgElement& background = map.elements[2];
        EXPECT_NE(map.inGroup("heading", "text")[0]->attributes.at("fill"),
                  background.attributes.at("fill"));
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
    const MapScene map = driveMapScene(subject, MapTheme::Light);
    const std::vector<const SceneLine*> lines = map.in<SceneLine>("real-capacity");
    ASSERT_EQ(lines.size(), 1U);
    const SceneLine& line = *lines[0];
    const MapScale scale{Claimed};
    EXPECT_NEAR(scale.offsetAt(line.x1), static_cast<double>(Real), Claimed / 1000.0);
    EXPECT_EQ(line.x1, line.x2) << "across the map";
    EXPECT_LT(line.y1, MapLayout::ReadTop);
    EXPECT_GT(line.y2, MapLayout::FailuresTop);
    // The first three files' storage went to the last: their blocks are marked overwritten.
    const std::vector<const SceneRect*> overwritten = map.in<SceneRect>("failures-overwritten");
    ASSERT_FALSE(overwritten.empty());
    EXPECT_NEAR(overwritten.front()->x, scale.x(0), 1e-9);
    // The legend says what the drive did with what was written beyond.
    bool told = false;
    for (const SceneText* text : map.in<SceneText>("legend")) {
        told = told || text->text.find("overwrote data written before it") != std::string::npos;
    }
    EXPECT_TRUE(told);
}

// A run stopped in its first file's writing: the map shows the speeds measured before the stop,
// and says that nothing was read back, not that it is yet to come.
TEST(StoppedRunMap, ShowsWhatWasMeasuredBeforeTheStop) {
    FakeDevice device(16 * MiB);
    RecordingWindow window;
    window.onProcessEvents = [&window] { window.stop = window.eventPasses > 20; };
    RunRecorder recorder;
    RunSettings settings;
    PlainRun run({window, device, [] { return std::string("3:04:05 PM"); }, &recorder}, settings);
    run.execute();
    const RunResult result = run.result();
    ASSERT_LT(result.figures.bytesTested, 16 * MiB) << "stopped";

    const MapSubject subject{&recorder, &result, 16 * MiB, "STOPPED E:"};
    const MapScene map = driveMapScene(subject, MapTheme::Light);
    EXPECT_FALSE(map.in<SceneRect>("write-speed").empty());
    for (const SceneItem& item : map.items) {
        if (const auto* text = std::get_if<SceneText>(&item.shape)) {
            EXPECT_EQ(text->text.find("yet"), std::string::npos) << text->text;
        }
    }
}

// A drive that drops what is written beyond its real size: the legend says the data there were
// not kept, and draws no real capacity that was not measured.
TEST(CapacityRunMap, TheLegendOfAFakeThatDropsSaysTheDataWereNotKept) {
    constexpr std::int64_t Claimed = 8192 * 512;
    ShrunkDevice device(Claimed, 2048 * 512, ShrunkDevice::Beyond::Limbo);
    RecordingWindow window;
    RunRecorder recorder;
    CapacitySettings settings;
    settings.maxBlocksPerFile = 2048;
    CapacityRun run({window, device, [] { return std::string("09:04:05"); }, &recorder}, settings);
    run.execute();
    RunResult result = run.result();
    result.kind = RunKind::Capacity;
    ASSERT_FALSE(result.capacity.overwrittenFound);
    ASSERT_GT(result.capacity.lostBytes, 0);

    const MapSubject subject{&recorder, &result, Claimed, "FAIL E:"};
    const MapScene map = driveMapScene(subject, MapTheme::Light);
    EXPECT_TRUE(map.in<SceneLine>("real-capacity").empty());
    std::string legend;
    for (const SceneText* text : map.in<SceneText>("legend")) {
        legend += text->text + "|";
    }
    EXPECT_NE(legend.find("did not keep the data written at the marked places"), std::string::npos)
        << legend;
    EXPECT_EQ(legend.find("overwrote"), std::string::npos) << legend;
}

// Each thing the map tells apart has a colour of its own in either theme, and its legend swatch
// is the colour it is drawn in.
TEST(MapColours, EveryClassHasItsOwnColourAndItsSwatchIsTheColourDrawn) {
    constexpr std::int64_t Claimed = 8192 * 512;
    ShrunkDevice device(Claimed, 2048 * 512);
    RecordingWindow window;
    RunRecorder recorder;
    CapacitySettings settings;
    settings.maxBlocksPerFile = 2048;
    CapacityRun run({window, device, [] { return std::string("09:04:05"); }, &recorder}, settings);
    run.execute();
    RunResult capacity = run.result();
    capacity.kind = RunKind::Capacity;
    const RunResult quick = quickCheckOf(64 * MiB, 16 * MiB, MemorySampleSpace::Fake::WrapAround);
    const MapSubject subjects[] = {{&recorder, &capacity, Claimed, "FAIL E:"},
                                   {nullptr, &quick, 64 * MiB, "FAIL E:"}};
    for (const MapTheme theme : {MapTheme::Light, MapTheme::Dark}) {
        const MapPalette palette = paletteOf(theme);
        const std::vector<std::string> classes = {
            palette.write,      palette.read,        palette.ioError,   palette.mismatch,
            palette.changed,    palette.overwritten, palette.corrupted, palette.unreadable,
            palette.capacity,   palette.held,        palette.lost,      palette.usable,
            palette.background, palette.band};
        for (std::size_t i = 0; i < classes.size(); ++i) {
            for (std::size_t j = i + 1; j < classes.size(); ++j) {
                EXPECT_NE(classes[i], classes[j]) << i << " and " << j;
            }
        }
        for (const MapSubject& subject : subjects) {
            const MapScene map = driveMapScene(subject, theme);
            std::size_t swatches = 0;
            for (const SceneItem& swatch : map.items) {
                if (!swatch.group.starts_with("legend-")) {
                    continue;
                }
                ++swatches;
                const auto colourOf = [](const SceneItem& item) {
                    if (const auto* rect = std::get_if<SceneRect>(&item.shape)) {
                        return rect->fill;
                    }
                    if (const auto* line = std::get_if<SceneLine>(&item.shape)) {
                        return line->colour;
                    }
                    return std::get<SceneText>(item.shape).colour;
                };
                const std::string drawn = swatch.group.substr(7);
                for (const SceneItem& item : map.items) {
                    if (item.group == drawn) {
                        EXPECT_EQ(colourOf(item), colourOf(swatch)) << drawn;
                    }
                }
            }
            EXPECT_GE(swatches, 4U);
        }
    }
}

struct QuickCase {
    const char* name;
    std::int64_t realBytes;
    MemorySampleSpace::Fake fake;
};

// The quick check's samples on a drive that claims 64 MiB: every run of neighbouring samples of
// one kind is one mark in its row, from the first sample's place to the end of the last one's.
TEST(QuickCheckMap, DrawnHeldAndLostSamplesMatchTheFindingsPlacesOneForOne) {
    constexpr std::int64_t Claimed = 64 * MiB;
    const QuickCase cases[] = {
        {"wrap-around", 16 * MiB, MemorySampleSpace::Fake::WrapAround},
        {"limbo", 24 * MiB, MemorySampleSpace::Fake::Limbo},
        {"healthy", Claimed, MemorySampleSpace::Fake::None},
    };
    for (const QuickCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult result = quickCheckOf(Claimed, c.realBytes, c.fake);
        const std::vector<QuickResult::Place>& places = result.quick.result.places;
        ASSERT_GT(places.size(), 100U);
        const MapSubject subject{nullptr, &result, Claimed, "E:"};
        const MapScene map = driveMapScene(subject, MapTheme::Light);
        const MapScale scale{Claimed};
        const std::vector<const SceneRect*> held = map.in<SceneRect>("samples-held");
        const std::vector<const SceneRect*> lost = map.in<SceneRect>("samples-lost");
        // Each place lies under a mark of its kind, and under none of the other kind's whose
        // run it would break.
        std::vector<QuickResult::Place> sorted = places;
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.position < b.position; });
        std::size_t changes = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const double x = scale.x(sorted[i].position);
            const auto covers = [x](const SceneRect* mark) {
                return mark->x <= x + 1e-9 && x < mark->x + mark->width;
            };
            const auto& own = sorted[i].held ? held : lost;
            EXPECT_EQ(std::count_if(own.begin(), own.end(), covers), 1)
                << "sample at " << sorted[i].position;
            changes += i > 0 && sorted[i].held != sorted[i - 1].held;
        }
        EXPECT_EQ(held.size() + lost.size(), changes + 1) << "one mark for each run";
        const std::int64_t heldCount =
            std::count_if(places.begin(), places.end(), [](const auto& p) { return p.held; });
        EXPECT_EQ(lost.empty(), heldCount == static_cast<std::int64_t>(places.size()));
        EXPECT_EQ(held.empty(), heldCount == 0);
    }
}

// The usable-capacity bounds are lines at the verdict's places; where they are one place, one
// exact figure.
TEST(QuickCheckMap, TheBoundsAreLinesAtTheirPlacesAndAnExactOneIsOneFigure) {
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
    const MapScale scale{64 * MiB};
    const MapScene map = driveMapScene(subject, MapTheme::Dark);
    ASSERT_EQ(map.in<SceneLine>("usable-low").size(), 1U);
    ASSERT_EQ(map.in<SceneLine>("usable-high").size(), 1U);
    EXPECT_NEAR(map.in<SceneLine>("usable-low")[0]->x1, scale.x(32 * MiB), 1e-9);
    EXPECT_NEAR(map.in<SceneLine>("usable-high")[0]->x1, scale.x(41 * MiB), 1e-9);

    quick.usableHigh = 32 * MiB;
    const MapScene exact = driveMapScene(subject, MapTheme::Dark);
    EXPECT_TRUE(exact.in<SceneLine>("usable-high").empty());
    ASSERT_EQ(exact.in<SceneText>("usable-low").size(), 1U);
    EXPECT_EQ(exact.in<SceneText>("usable-low")[0]->text, "usable 33.6 MB");
}

} // namespace
