#include "DriveTest.h"

#include "FailureText.h"
#include "IoException.h"
#include "TestRunner.h"

#include <exception>
#include <utility>

DriveTest::DriveTest(DriveTestSetup setup)
    : setup_(std::move(setup)), window_(setup_.window), recorder_(setup_.clock) {}

void DriveTest::run() {
    FileService& files = *setup_.files;
    const int driveNum = driveNumber(setup_.letter);
    result_.sizeBytes = files.DiskSize(driveNum);
    result_.freeBefore = files.DiskFree(driveNum);
    result_.started = std::chrono::system_clock::now();
    const auto start = setup_.clock();

    TestRunner runner(window_, files, setup_.timeText);
    runner.settings() = setup_.settings;
    runner.setProgress(&recorder_);
    try {
        if (setup_.engine) {
            setup_.engine(window_, files, setup_.timeText, recorder_);
        } else {
            runner.TestButtonClick();
        }
    } catch (const IoException& error) {
        result_.facts.abandoned = true;
        result_.failureCode = error.code();
    } catch (const std::exception& error) {
        // On a thread of its own, anything left uncaught would end every drive's run at once.
        result_.facts.abandoned = true;
        result_.failure = errorMessageText(error.what());
    }

    result_.ended = std::chrono::system_clock::now();
    result_.freeAfter = files.DiskFree(driveNum);
    RunFacts& facts = result_.facts;
    const RunFigures& figures = recorder_.figures();
    facts.logLost = window_.logLost();
    facts.stopSignal = window_.pendingSignal();
    // Until the run itself tells, a drive that answered before the run and not after it is
    // gone as well.
    facts.driveGone = figures.driveGone || (result_.freeBefore >= 0 && result_.freeAfter < 0);
    facts.bytesFree = figures.bytesExpected >= 0 ? figures.bytesExpected : result_.freeBefore;
    facts.bytesTested = figures.bytesTested;
    facts.bytesVerified = figures.bytesVerified;
    facts.errorLines = recorder_.errorLines();
    facts.seconds = std::chrono::duration<double>(setup_.clock() - start).count();
    facts.writeSeconds = recorder_.writeSeconds();
    facts.readSeconds = recorder_.readSeconds();
    ended_.store(true, std::memory_order_release);
}

std::vector<std::string> resultLines(const DriveResult& result, std::string_view driveName,
                                     const std::function<int(int code)>& systemErrorOf) {
    const std::string name(driveName);
    std::vector<std::string> lines;
    if (!result.failure.empty()) {
        lines.push_back("orvalin-cli: " + name + ": " + result.failure);
    } else if (result.facts.abandoned) {
        lines.push_back("orvalin-cli: " + failureMessage(name, result.failureCode,
                                                         systemErrorOf(result.failureCode)));
    } else if (result.facts.logLost) {
        lines.push_back("orvalin-cli: " + name + ": the log could not be written in full");
    } else if (result.facts.driveGone) {
        lines.push_back("orvalin-cli: drive " + name + " went away");
    }
    lines.push_back(verdictLine(verdictFor(result.facts), name));
    return lines;
}
