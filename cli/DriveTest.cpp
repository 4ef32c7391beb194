/*
 * Drives one drive's test from setup to verdict. The constructor builds the text window, the
 * recorder and the run from the setup. run() executes the test unless refuse() came first, then
 * sets ended_ with release order, so a thread that sees ended() true also sees result_. execute()
 * reads the drive's size and free space, lets the run go and turns each kind of failure into
 * result fields; gatherFacts() then merges the recorder's facts with what the window and the free
 * space tell. verdict(), resultLines() and reportedRunOf() read these results afterwards.
 */
#include "DriveTest.h"

#include "engine/DriveLock.h"
#include "engine/IoException.h"
#include "platform/SystemErrors.h"
#include "results/FailureText.h"
#include "results/RecordedFacts.h"

#include <exception>
#include <utility>

// The initializers rely on the members' declaration order: setup_ is moved in first, and window_
// and recorder_ are built before makeRun is handed window_ and a pointer to recorder_.
DriveTest::DriveTest(DriveTestSetup setup)
    : setup_(std::move(setup)), window_(setup_.window), recorder_(setup_.clock, setup_.message),
      run_(makeRun(setup_.request, {window_, *setup_.files, setup_.timeText, &recorder_})) {
    // Set here so that a refused test, whose run never executes, still reports its kind; execute()
    // later replaces the whole run result.
    result_.run.kind = kind();
}

void DriveTest::refuse(Verdict verdict) {
    refusal_ = std::move(verdict);
    // Both times are the same instant, so a refused test shows no duration; this also overwrites
    // the start time when execute() refuses after a DriveInUse.
    result_.started = result_.ended = std::chrono::system_clock::now();
}

void DriveTest::run() {
    if (!refusal_) {
        execute();
    }
    // The release store pairs with the acquire load in ended(), publishing every write to result_
    // made before it.
    ended_.store(true, std::memory_order_release);
}

void DriveTest::execute() {
    FileService& files = *setup_.files;
    const int driveNum = driveNumber(setup_.letter);
    result_.sizeBytes = files.DiskSize(driveNum);
    result_.freeBefore = files.DiskFree(driveNum);
    result_.started = std::chrono::system_clock::now();
    // Elapsed time comes from the setup's clock, kept apart from the wall-clock started and ended
    // times.
    const auto start = setup_.clock();
    try {
        run_->execute();
    } catch (const DriveInUse& error) {
        refuse({VerdictKind::NotTested, ExitCode::CouldNotTest,
                driveInUseReason(error.holder()) + "; nothing was written"});
        return;
    } catch (const IoException& error) {
        // Only the code is kept here; failureLine later turns it into text, and the run's partial
        // result and facts are still gathered below.
        result_.facts.abandoned = true;
        result_.failureCode = error.code();
    } catch (const std::exception& error) {
        // On a thread of its own, anything left uncaught would end every drive's run at once.
        result_.facts.abandoned = true;
        result_.failure = errorMessageText(error.what());
    }
    // Reached after a normal end and after either abandoning catch, so a run cut short still
    // reports what it got done.
    result_.run = run_->result();
    result_.ended = std::chrono::system_clock::now();
    result_.freeAfter = files.DiskFree(driveNum);
    gatherFacts(start);
}

void DriveTest::gatherFacts(RunRecorder::Clock::time_point start) {
    // recordedFacts replaces every fact, so the abandoned flag set in execute() is saved first and
    // put back after.
    const bool abandoned = result_.facts.abandoned;
    RunFacts& facts = result_.facts;
    facts = recordedFacts(recorder_);
    facts.abandoned = abandoned;
    facts.logLost = window_.logLost();
    facts.stopSignal = window_.pendingSignal();
    // Until the run itself tells, a drive that answered before the run and not after it is
    // gone as well.
    facts.driveGone = facts.driveGone || (result_.freeBefore >= 0 && result_.freeAfter < 0);
    // A negative bytesFree means the recorder learned no free space, so the figure read before the
    // run stands in.
    if (facts.bytesFree < 0) {
        facts.bytesFree = result_.freeBefore;
    }
    facts.earlierTestFiles = setup_.earlierTestFiles;
    facts.seconds = std::chrono::duration<double>(setup_.clock() - start).count();
}

QuickOutcome DriveTest::quickOutcome() const {
    return quickOutcomeOf(result_.run.quick, result_.facts, result_.failure, result_.failureCode);
}

Verdict DriveTest::verdict() const {
    if (refusal_) {
        return *refusal_;
    }
    // A quick run is judged from its quick findings and failure fields through quickOutcome();
    // every other kind from the gathered facts.
    return kind() == RunKind::Quick ? quickVerdict(quickOutcome()) : verdictFor(result_.facts);
}

namespace {

// Why the run ended before its verdict, or what it left on the drive; empty when neither.
std::string failureLine(const DriveResult& result, const std::string& name,
                        const std::function<int(int code)>& systemErrorOf) {
    // Only the first matching cause is told. For example, a run that was abandoned and also lost
    // its log reports only the abandoned failure.
    if (!result.failure.empty()) {
        return name + ": " + result.failure;
    }
    if (result.facts.abandoned) {
        return failureMessage(name, result.failureCode, systemErrorOf(result.failureCode));
    }
    if (result.facts.logLost) {
        return name + ": the log could not be written in full";
    }
    // A vanished drive gets no line here for a Quick run.
    if (result.facts.driveGone && result.run.kind != RunKind::Quick) {
        return "drive " + name + " went away";
    }
    const QuickFindings& quick = result.run.quick;
    // Each path left behind is appended after a space, so the list follows the colon.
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
    const std::string name(driveName);
    std::vector<std::string> lines;
    // The failure line, when there is one, gets the program's prefix; the verdict line always
    // comes last, so the result is one or two lines.
    if (const std::string line = failureLine(result, name, systemErrorOf); !line.empty()) {
        lines.push_back("orvalin-cli: " + line);
    }
    lines.push_back(verdictLine(verdict, name));
    return lines;
}

ReportedRun reportedRunOf(const DriveTest& test) {
    const DriveResult& result = test.result();
    ReportedRun run;
    run.kind = test.kind();
    run.driveName = test.setup().name;
    // The recorder and run-result pointers point into test, while the facts and figures are
    // copied.
    run.recorder = &test.recorder();
    run.result = &result.run;
    run.facts = result.facts;
    run.verdict = test.verdict();
    run.refused = test.refused();
    run.sizeBytes = result.sizeBytes;
    run.freeBefore = result.freeBefore;
    run.freeAfter = result.freeAfter;
    run.started = result.started;
    run.ended = result.ended;
    return run;
}
