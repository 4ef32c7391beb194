#include "DriveSession.h"

#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "platform/SystemErrors.h"
#include "results/FailureText.h"
#include "results/RecordedFacts.h"

#include <algorithm>
#include <exception>
#include <utility>

DriveSession::DriveSession(DriveSessionSetup setup)
    : setup_(std::move(setup)), recorder_(setup_.clock, setup_.message),
      run_(makeRun(setup_.request, {*setup_.window, *setup_.files, setup_.timeText, this})) {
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
    try {
        run_->execute();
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
    gatherFacts(start);
}

void DriveSession::gatherFacts(RunRecorder::Clock::time_point start) {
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
    return kind() == RunKind::Quick ? quickVerdict(quickOutcome()) : verdictFor(result_.facts);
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
