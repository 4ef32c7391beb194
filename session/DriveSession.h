#pragma once

#include "engine/FileService.h"
#include "engine/RunFactory.h"
#include "map/DriveMap.h"
#include "platform/FileFingerprints.h"
#include "results/QuickTexts.h"
#include "results/ReportedRun.h"
#include "results/RunRecorder.h"
#include "results/Verdict.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DriveSessionSetup {
    char letter = '\0';
    std::string name; // "E: (/media/ann/STICK)", for the messages
    FileService* files = nullptr;
    // The window the run writes its log to and takes its stop from; it must outlive the session.
    RunWindow* window = nullptr;
    // Adds what only the window knows to the run's facts at its end: a log it could not write,
    // a stop signal, an Abort click.
    std::function<void(RunFacts& facts)> windowFacts = [](RunFacts&) {};
    TimeTextSource timeText;
    RunRequest request; // the kind of run and its settings
    // The test files of earlier runs found on the drive before this one.
    std::int64_t earlierTestFiles = 0;
    // The files besides test files found on the drive before the run, under its root folder,
    // where they are fingerprinted before the run and checked after it.
    std::int64_t otherFiles = 0;
    std::string rootPath;
    // A fill takes a quick look for a fake first and does not start on one, so that it cannot
    // overwrite the drive's files (quickLookFirst in DriveChecks.h).
    bool quickLookFirst = false;
    // Tells the user a remark of the run, such as where the quick check put its samples; on the
    // run's thread.
    std::function<void(std::string_view text)> message = [](std::string_view) {};
    // Hears every figure the run gives, after the recorder; on the run's thread.
    std::function<void(const RunFigures& figures)> progressed = [](const RunFigures&) {};
    // What the run measures the drive's time with, and the session the run's length.
    RunClock clock = std::chrono::steady_clock::now;
    // The system would not keep the machine awake for the run, for the reason given; on the
    // run's thread, as the run starts.
    std::function<void(std::string_view whyNot)> mayFallAsleep = [](std::string_view) {};
};

// How one drive's run went.
struct DriveResult {
    RunFacts facts;
    RunResult run;           // what the run itself came to
    int failureCode = 0;     // the result code when a test file could not be created or closed
    std::string failure;     // what another failure that ended the run said; empty for none
    std::int64_t heldBy = 0; // the process whose run had the drive, so that this one never began
    std::optional<QuickFindings> quickLook; // what the quick look before a fill found
    std::int64_t filesWatched = 0;          // the user's files fingerprinted before the run
    std::vector<std::string> changedFiles;  // those the drive changed during the run
    std::int64_t sizeBytes = -1;
    std::int64_t freeBefore = -1;
    std::int64_t freeAfter = -1;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

// One run of any kind on one drive, from its start to its verdict, report and map: what both
// programs decide a drive's fate with. It runs on whichever thread calls run().
class DriveSession : private RunProgress {
public:
    // setup.files and setup.window must outlive the session.
    explicit DriveSession(DriveSessionSetup setup);
    DriveSession(const DriveSession&) = delete;
    DriveSession& operator=(const DriveSession&) = delete;
    ~DriveSession() override;

    // Ends the session before its run starts with this verdict: run() then does nothing.
    void refuse(Verdict verdict);
    bool refused() const { return refusal_.has_value(); }
    // Runs the test to its end; a test file that cannot be created or closed ends it too.
    void run();

    const DriveSessionSetup& setup() const { return setup_; }
    RunKind kind() const { return setup_.request.kind; }
    LiveFigures live() const { return recorder_.live(); }
    // True once run() has returned; any thread may ask, and may then read the result.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // What the run has recorded so far; another thread may read it while the run goes on.
    const RunRecorder& recorder() const { return recorder_; }
    // Once run() has returned:
    const DriveResult& result() const { return result_; }
    Verdict verdict() const;
    // The quick check's outcome, kind Quick.
    QuickOutcome quickOutcome() const;
    // The run as the report tells it.
    ReportedRun reportedRun() const;
    // What the drive map shows: the run so far, or once it has ended all of it.
    MapSubject mapSubject() const;

    // True when the quick look before a fill found a fake (showsFakeCapacity), so that the fill
    // never began.
    bool sparedTheFiles() const;

private:
    // Takes the quick look's remarks to the run's, and nothing else of it.
    class LookNotes : public RunProgress {
    public:
        explicit LookNotes(RunRecorder& recorder) : recorder_(recorder) {}
        void progressed(const RunFigures&) override {}
        void noted(std::string_view text) override { recorder_.noted(text); }

    private:
        RunRecorder& recorder_;
    };

    void execute();
    void checkFiles(const std::vector<FileFingerprint>& before);
    bool lookFirst();
    Verdict sparedVerdict() const;
    Verdict runVerdict() const;
    void gatherFacts(std::chrono::steady_clock::time_point start);
    void progressed(const RunFigures& figures) override;
    void fileStarted(std::string_view path) override;
    void fileEnded(std::int64_t bytes) override;
    void blocksFailed(const BlockFailure& failure) override;
    void measured(const MeasuredStep& step) override { recorder_.measured(step); }
    void noted(std::string_view text) override;

    DriveSessionSetup setup_;
    RunRecorder recorder_;
    std::unique_ptr<DriveRun> run_;
    DriveResult result_;
    std::optional<Verdict> refusal_;
    std::atomic<bool> ended_{false};
};

// The lines that tell how the run on the drive named driveName ended, with its verdict: why it
// could not test or what it left behind, if so, then the verdict line. systemErrorOf gives the
// errno value that most likely stands behind a result code.
std::vector<std::string> resultLines(const DriveResult& result, const Verdict& verdict,
                                     std::string_view driveName,
                                     const std::function<int(int code)>& systemErrorOf);
