// A test run through the real window (offscreen) against the same run with a window that does
// nothing, on one tmpfs volume in the same invocation; then the fake test on that volume and the
// quick check on an ext4 volume, each through the window against the command line's drive test
// with its log thrown away. Prints MB/s or seconds of each and their ratio, and for each kind of
// run, there and on a volume throttled to a stick's pace, the longest the window went without
// handling events, with the drive map's window closed and open.
#include "EventGapMeter.h"
#include "app/OrvalinApplication.h"
#include "bench/BenchMain.h"
#include "bench/BenchResult.h"
#include "bench/BenchVolume.h"
#include "bench/SilentWindow.h"
#include "cli/TextSession.h"
#include "engine/tests/TestRunner.h"
#include "platform/SystemFileService.h"
#include "platform/tests/ScratchVolume.h"
#include "testbed/ThrottledVolume.h"
#include "ui/DriveCombo.h"
#include "ui/HandlerExceptions.h"
#include "ui/MapPicture.h"
#include "ui/TForm1.h"

#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int64_t DefaultMebibytes = 512;
constexpr int Rounds = 4;

std::string timeText() {
    return "bench";
}

BenchResult timed(const BenchVolume& volume, const std::function<void()>& run) {
    volume.empty();
    const auto start = std::chrono::steady_clock::now();
    run();
    return {secondsSince(start), volume.fileBytes("bench.XXX")};
}

std::int64_t usedBytes(const std::string& path) {
    struct statvfs figures {};
    statvfs(path.c_str(), &figures);
    return static_cast<std::int64_t>((figures.f_blocks - figures.f_bfree) * figures.f_frsize);
}

// The command line's drive test of the drive letter, its log thrown away.
void commandLineRun(FileService& files, char letter, RunKind kind, std::FILE* log) {
    TextSessionSetup setup;
    setup.letter = letter;
    setup.name = std::string{letter, ':'};
    setup.files = &files;
    setup.textWindow = {.drive = letter, .log = log};
    setup.timeText = timeText;
    setup.request.kind = kind;
    TextSession test(std::move(setup));
    test.run();
}

// The best of the rounds of each run, taking turns to go first, so that a change in the
// machine's load or the volume's state hits them alike; the bytes each run leaves on the volume
// are the bytes it tested.
struct Pair {
    BenchResult engine;
    BenchResult window;
};
Pair bestOf(const std::function<void()>& engine, const std::function<void()>& window,
            const std::function<std::int64_t()>& bytes, const std::function<void()>& empty) {
    Pair best;
    const auto timedRun = [&](BenchResult& fastest, const std::function<void()>& run) {
        empty();
        const auto start = std::chrono::steady_clock::now();
        run();
        const double seconds = secondsSince(start);
        keepFastest(fastest, {seconds, bytes()});
    };
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            timedRun(best.engine, engine);
            timedRun(best.window, window);
        } else {
            timedRun(best.window, window);
            timedRun(best.engine, engine);
        }
        if (std::exception_ptr failed = takeHandlerException()) {
            std::rethrow_exception(failed);
        }
    }
    empty();
    return best;
}

// Two more runs through the window, without and with the map's window open, which redraws while
// the run goes on: the longest pause in the window's event handling in each.
void gapRows(const char* kind, TForm1& form, QPushButton* button,
             const std::function<void()>& empty) {
    for (const bool mapOpen : {false, true}) {
        if (mapOpen) {
            form.MapButton->click();
        }
        empty();
        EventGapMeter meter;
        const auto start = std::chrono::steady_clock::now();
        meter.start();
        button->click();
        const double gap = meter.largestGapMs();
        std::printf("%s, map window %s: longest pause in event handling %.1f ms in %.2f s\n", kind,
                    mapOpen ? "open" : "closed", gap, secondsSince(start));
    }
    // What one redraw of the map costs the window while a run goes on: the picture drawn, then
    // painted.
    constexpr int Redraws = 10;
    MapPicture picture;
    picture.resize(960, 540);
    QImage painted(picture.size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t shapes = 0;
    double drawing = 0;
    double showing = 0;
    for (int redraw = 0; redraw < Redraws; ++redraw) {
        const auto start = std::chrono::steady_clock::now();
        MapScene scene = driveMapScene(form.mapSubject(), MapTheme::Light);
        drawing += secondsSince(start);
        shapes = scene.items.size();
        const auto shown = std::chrono::steady_clock::now();
        picture.setScene(std::move(scene));
        picture.render(&painted);
        showing += secondsSince(shown);
    }
    std::printf("%s, one redraw of the map: %.1f ms drawing %zu shapes, %.1f ms showing them\n",
                kind, drawing * 1000 / Redraws, shapes, showing * 1000 / Redraws);
    MapWindow& map = *form.mapWindow();
    map.close();
    empty();
}

void printPair(const char* kind, const Pair& pair, const TForm1& form) {
    const std::string engineName = std::string(kind) + ", command line's engine";
    const std::string windowName = std::string(kind) + " through the window";
    printResult(engineName.c_str(), pair.engine);
    printResult(windowName.c_str(), pair.window);
    std::printf("window log ends: %s\n", qPrintable(form.Memo1->toPlainText().section('\n', -1)));
    std::printf("ratio window / engine (speed): %.3f\n", pair.engine.seconds / pair.window.seconds);
}

void fakeTestRows(const BenchVolume& volume, FileService& files, TForm1& form, std::FILE* devNull) {
    const Pair pair = bestOf([&] { commandLineRun(files, 'E', RunKind::Capacity, devNull); },
                             [&] { form.FakeTestButton->click(); },
                             [&] { return usedBytes(volume.path()); }, [&] { volume.empty(); });
    printPair("fake test", pair, form);
    gapRows("fake test", form, form.FakeTestButton, [&] { volume.empty(); });
}

// The quick check writes and reads little, so its row compares times; the volume is ext4, which
// the check can reserve space on.
void quickCheckRows(std::int64_t bytes, std::FILE* devNull) {
    ScratchVolume::Options options;
    options.kind = ScratchVolume::Kind::Ext4;
    options.sizeBytes = bytes;
    std::string whyNot;
    const std::unique_ptr<ScratchVolume> volume = ScratchVolume::mount(options, whyNot);
    if (!volume) {
        throw std::runtime_error("no ext4 volume for the quick check: " + whyNot);
    }
    const DriveTable table = DriveTable::readSystem();
    const Drive* drive = table.findByMountPath(volume->mountPath());
    if (drive == nullptr) {
        throw std::runtime_error("the ext4 volume is not among the drives");
    }
    SystemFileService files(table);
    TForm1 form(table, files, timeText);
    form.show();
    form.DriveCB->pick(form.DriveCB->findData(QChar::fromLatin1(drive->letter)));
    std::printf("quick check: %lld MiB ext4 on %s\n", static_cast<long long>(bytes >> 20),
                volume->mountPath().c_str());
    const Pair pair =
        bestOf([&] { commandLineRun(files, drive->letter, RunKind::Quick, devNull); },
               [&] { form.QuickButton->click(); }, [] { return std::int64_t{0}; }, [] {});
    printPair("quick check", pair, form);
    gapRows("quick check", form, form.QuickButton, [] {});
}

// Each kind of run on a stick's pace, where the flush and the read-back wait for the drive: the
// longest pauses in the window's event handling.
void stickRows() {
    constexpr std::int64_t MiB = 1024 * 1024;
    ThrottledVolume stick(64 * MiB, 20 * MiB, 40 * MiB);
    stick.formatAndMount();
    const DriveTable table = stick.table();
    SystemFileService files(table);
    TForm1 form(table, files, timeText);
    form.show();
    form.DriveCB->pick(form.DriveCB->findData(QChar('E')));
    std::printf("stick: 64 MiB ext4 throttled to 20 MiB/s writing and 40 MiB/s reading\n");
    const auto empty = [&stick] {
        for (const auto& entry : std::filesystem::directory_iterator(stick.mountPath())) {
            if (entry.path().extension() == ".XXX") {
                std::filesystem::remove(entry.path());
            }
        }
    };
    gapRows("test on the stick", form, form.TestButton, empty);
    gapRows("fake test on the stick", form, form.FakeTestButton, empty);
    gapRows("quick check on the stick", form, form.QuickButton, empty);
}

} // namespace

// An optional argument sets the volume's size in MiB (512 by default).
int main(int argc, char** argv) try {
    runAheadOfOrdinaryWork();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    OrvalinApplication application(argc, argv);
    const std::int64_t mebibytes = argc > 1 ? std::stoll(argv[1]) : DefaultMebibytes;
    const BenchVolume volume(mebibytes * 1024 * 1024);
    std::printf("volume: %lld MiB tmpfs on %s, platform %s, best of %d rounds\n",
                static_cast<long long>(mebibytes), volume.path().c_str(),
                qPrintable(QGuiApplication::platformName()), Rounds);

    SystemFileService files(volume.table());
    TForm1 form(volume.table(), files, timeText);
    form.show();
    form.DriveCB->pick(0);

    SilentWindow silent;
    TestRunner engine(silent, files, timeText);

    BenchResult engineBest;
    BenchResult windowBest;
    // Rounds interleave the two, taking turns to go first, so that a change in the machine's
    // load or the volume's state hits them alike.
    for (int round = 0; round < Rounds; ++round) {
        const auto engineRun = [&] {
            keepFastest(engineBest, timed(volume, [&] { engine.TestButtonClick(); }));
        };
        const auto windowRun = [&] {
            keepFastest(windowBest, timed(volume, [&] { form.TestButton->click(); }));
        };
        if (round % 2 == 0) {
            engineRun();
            windowRun();
        } else {
            windowRun();
            engineRun();
        }
        if (std::exception_ptr failed = takeHandlerException()) {
            std::rethrow_exception(failed);
        }
    }
    volume.empty();
    printResult("engine, silent window", engineBest);
    printResult("engine through the window", windowBest);
    std::printf("window log ends: %s\n", qPrintable(form.Memo1->toPlainText().section('\n', -1)));
    std::printf("ratio window / engine: %.3f\n",
                windowBest.mbPerSecond() / engineBest.mbPerSecond());
    gapRows("test", form, form.TestButton, [&] { volume.empty(); });

    std::FILE* devNull = std::fopen("/dev/null", "w");
    fakeTestRows(volume, files, form, devNull);
    quickCheckRows(mebibytes * 1024 * 1024, devNull);
    stickRows();
    std::fclose(devNull);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "window_bench: %s\n", error.what());
    return 1;
}
