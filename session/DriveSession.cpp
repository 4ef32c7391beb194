#include "DriveSession.h"

#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "platform/SleepInhibitor.h"
#include "platform/SystemErrors.h"
#include "results/FailureText.h"
#include "results/RecordedFacts.h"
#include "session/DriveChecks.h"
#include "util/IntToStrWithCommas.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Fingerprinting the user's files before a run stops after this, so that a drive full of them
// does not hold the run back long.
constexpr auto FingerprintTime = std::chrono::seconds(3);
// The changed files named one by one in the log's messages; the rest are counted.
constexpr std::size_t NamedFiles = 20;

} // namespace

DriveSession::DriveSession(DriveSessionSetup setup)
    : setup_(std::move(setup)), recorder_(setup_.message) {
    setup_.request.driveHoldsFiles = setup_.otherFiles > 0;
    run_ = makeRun(setup_.request,
                   {*setup_.window, *setup_.files, setup_.timeText, this, setup_.clock});
    result_.run.kind = kind();
}

DriveSession::~DriveSession() = default;

void DriveSession::refuse(Verdict verdict) {
    refusal_ = std::move(verdict);
    result_.started = result_.ended = std::chrono::system_clock::now();
}

void DriveSession::run() {
    if (!refusal_) {
        execute();
    }
    ended_.store(true, std::memory_order_release);
}

void DriveSession::execute() {
    FileService& files = *setup_.files;
    const int driveNum = driveNumber(setup_.letter);
    result_.sizeBytes = files.DiskSize(driveNum);
    result_.freeBefore = files.DiskFree(driveNum);
    result_.started = std::chrono::system_clock::now();
    const auto start = setup_.clock();
    // Held until the run has ended, however it ends: a laptop that sleeps mid-run usually resets
    // the drive, and hours of testing are lost.
    const SleepInhibitor awake("Orvalin tests " + setup_.name);
    if (!awake.held()) {
        setup_.mayFallAsleep(awake.whyNot());
    }
    const std::vector<FileFingerprint> before =
        setup_.otherFiles > 0 ? fingerprintFiles(setup_.rootPath, isTestFileName,
                                                 std::chrono::steady_clock::now() + FingerprintTime)
                              : std::vector<FileFingerprint>{};
    try {
        if (!setup_.quickLookFirst || lookFirst()) {
            run_->execute();
        }
    } catch (const DriveInUse& error) {
        result_.heldBy = error.holder();
        refuse({VerdictKind::NotTested, ExitCode::CouldNotTest,
                driveInUseReason(error.holder()) + "; nothing was written"});
        return;
    } catch (const IoException& error) {
        result_.facts.abandoned = true;
        result_.failureCode = error.code();
    } catch (const std::exception& error) {
        // On a thread of its own, anything left uncaught would end every drive's run at once.
        result_.facts.abandoned = true;
        result_.failure = errorMessageText(error.what());
    }
    result_.run = run_->result();
    result_.run.kind = kind();
    result_.ended = std::chrono::system_clock::now();
    result_.freeAfter = files.DiskFree(driveNum);
    checkFiles(before);
    gatherFacts(start);
}

// A file whose size and time of writing stayed but whose blocks did not was changed by the
// drive, not by a program; one that can no longer be read was lost with them.
void DriveSession::checkFiles(const std::vector<FileFingerprint>& before) {
    result_.filesWatched = static_cast<std::int64_t>(before.size());
    for (const FileFingerprint& print : before) {
        const std::optional<FileFingerprint> now = fingerprintOf(print.path);
        if (!now || (now->size == print.size && now->modified == print.modified &&
                     now->blocks != print.blocks)) {
            result_.changedFiles.push_back(print.path);
        }
    }
    const std::size_t named = std::min<std::size_t>(result_.changedFiles.size(), NamedFiles);
    for (std::size_t i = 0; i < named; ++i) {
        recorder_.noted(result_.changedFiles[i] +
                        " changed during the test: the drive overwrote it");
    }
    if (result_.changedFiles.size() > named) {
        recorder_.noted(
            "and " +
            IntToStrWithCommas(static_cast<std::int64_t>(result_.changedFiles.size() - named)) +
            " more files changed alike");
    }
}

// On a fake, the fill's writes past the real size land on the drive's files. The quick check
// writes little, and little of it where they lie: true when the fill may go on, as it does on a
// drive with a few bad places, which the fill maps in full.
bool DriveSession::lookFirst() {
    recorder_.noted("a quick check looks for a fake first, whose fill would overwrite the " +
                    IntToStrWithCommas(setup_.otherFiles) +
                    (setup_.otherFiles == 1 ? " file" : " files") + " on the drive");
    LookNotes notes(recorder_);
    RunRequest request{RunKind::Quick, {}, 0, true};
    const auto look =
        makeRun(request, {*setup_.window, *setup_.files, setup_.timeText, &notes, setup_.clock});
    look->execute();
    result_.quickLook = look->result().quick;
    return !result_.quickLook->result.stopped && !sparedTheFiles();
}

bool DriveSession::sparedTheFiles() const {
    if (!result_.quickLook) {
        return false;
    }
    return showsFakeCapacity(result_.quickLook->result);
}

void DriveSession::gatherFacts(std::chrono::steady_clock::time_point start) {
    const bool abandoned = result_.facts.abandoned;
    RunFacts& facts = result_.facts;
    facts = recordedFacts(recorder_);
    facts.abandoned = abandoned;
    setup_.windowFacts(facts);
    // Until the run itself tells, a drive that answered before the run and not after it is
    // gone as well.
    facts.driveGone = facts.driveGone || (result_.freeBefore >= 0 && result_.freeAfter < 0);
    if (facts.bytesFree < 0) {
        facts.bytesFree = result_.freeBefore;
    }
    facts.earlierTestFiles = setup_.earlierTestFiles;
    facts.seconds = std::chrono::duration<double>(setup_.clock() - start).count();
}

QuickOutcome DriveSession::quickOutcome() const {
    return quickOutcomeOf(result_.run.quick, result_.facts, result_.failure, result_.failureCode);
}

Verdict DriveSession::verdict() const {
    if (refusal_) {
        return *refusal_;
    }
    const Verdict verdict = runVerdict();
    if (result_.changedFiles.empty()) {
        return verdict;
    }
    // Only free space was written: a user's file that changed is the drive's doing, whatever
    // else the run found.
    const auto changed = static_cast<std::int64_t>(result_.changedFiles.size());
    return {VerdictKind::Fail, ExitCode::ErrorsFound,
            IntToStrWithCommas(changed) + " of your " + IntToStrWithCommas(result_.filesWatched) +
                (result_.filesWatched == 1 ? " file" : " files") +
                " changed during the test: the drive overwrote " + (changed == 1 ? "it" : "them") +
                "; " + verdict.basis};
}

Verdict DriveSession::runVerdict() const {
    if (kind() == RunKind::Quick) {
        return quickVerdict(quickOutcome());
    }
    return sparedTheFiles() ? sparedVerdict() : verdictFor(result_.facts);
}

Verdict DriveSession::sparedVerdict() const {
    Verdict verdict = quickVerdict(quickOutcomeOf(*result_.quickLook, result_.facts, {}, 0));
    const std::string files = IntToStrWithCommas(setup_.otherFiles) +
                              (setup_.otherFiles == 1 ? " file was" : " files were");
    verdict.basis = "a quick check before the fill: " + verdict.basis +
                    "; the fill did not start, so the drive's " + files +
                    " spared: copy them elsewhere before you use the drive";
    return verdict;
}

namespace {

// Why the run ended before its verdict, or what it left on the drive, without the program's
// prefix; empty when neither.
std::string failureLine(const DriveResult& result, std::string_view driveName,
                        const std::function<int(int code)>& systemErrorOf) {
    const std::string name(driveName);
    if (!result.failure.empty()) {
        return name + ": " + result.failure;
    }
    if (result.facts.abandoned) {
        return failureMessage(name, result.failureCode, systemErrorOf(result.failureCode));
    }
    if (result.facts.logLost) {
        return name + ": the log could not be written in full";
    }
    if (result.facts.driveGone && result.run.kind != RunKind::Quick) {
        return "drive " + name + " went away";
    }
    const QuickFindings& quick = result.run.quick;
    if (quick.removeCode != 0) {
        std::string names;
        for (const std::string& path : quick.leftBehind) {
            names += " " + path;
        }
        return name + ": its test files could not all be removed (" +
               systemErrorText(systemErrorOf(quick.removeCode)) +
               "); remove them yourself:" + names;
    }
    return {};
}

} // namespace

std::vector<std::string> resultLines(const DriveResult& result, const Verdict& verdict,
                                     std::string_view driveName,
                                     const std::function<int(int code)>& systemErrorOf) {
    std::vector<std::string> lines;
    if (const std::string line = failureLine(result, driveName, systemErrorOf); !line.empty()) {
        lines.push_back("orvalin-cli: " + line);
    }
    lines.push_back(verdictLine(verdict, std::string(driveName)));
    return lines;
}

ReportedRun DriveSession::reportedRun() const {
    ReportedRun run;
    run.kind = kind();
    run.driveName = setup_.name;
    run.recorder = &recorder_;
    run.result = &result_.run;
    run.facts = result_.facts;
    run.verdict = verdict();
    run.refused = refused();
    run.quickLook = result_.quickLook ? &*result_.quickLook : nullptr;
    run.changedFiles = &result_.changedFiles;
    run.sizeBytes = result_.sizeBytes;
    run.freeBefore = result_.freeBefore;
    run.freeAfter = result_.freeAfter;
    run.started = result_.started;
    run.ended = result_.ended;
    return run;
}

MapSubject DriveSession::mapSubject() const {
    MapSubject subject;
    subject.recorder = &recorder_;
    subject.kind = kind();
    if (!ended()) {
        subject.spaceBytes = std::max<std::int64_t>(recorder_.figures().bytesExpected, 0);
        subject.heading = setup_.name;
        return subject;
    }
    subject.result = &result_.run;
    const std::int64_t expected = result_.run.figures.bytesExpected;
    subject.spaceBytes = expected > 0 ? expected : std::max<std::int64_t>(result_.freeBefore, 0);
    subject.heading = verdictLine(verdict(), setup_.name);
    return subject;
}

void DriveSession::progressed(const RunFigures& figures) {
    recorder_.progressed(figures);
    setup_.progressed(figures);
}

void DriveSession::fileStarted(std::string_view path) {
    recorder_.fileStarted(path);
}

void DriveSession::fileEnded(std::int64_t bytes) {
    recorder_.fileEnded(bytes);
}

void DriveSession::blocksFailed(const BlockFailure& failure) {
    recorder_.blocksFailed(failure);
}

void DriveSession::noted(std::string_view text) {
    recorder_.noted(text);
}
