/*
 * Derives a run's verdict, exit code and basis text from its RunFacts, and formats the verdict
 * lines. verdictFor checks causes in a fixed order, so a stop outranks found errors, and an
 * abandoned run or a lost log outranks everything. Every basis that verdictFor builds contains the
 * same figures text. worstExitCode combines drives by rank, not by the size of the number.
 */
#include "Verdict.h"

#include "RunTexts.h"
#include "util/IntToStrWithCommas.h"

#include <csignal>

namespace {

std::string signalText(int signal) {
    // SIGINT and SIGTERM get names; any other signal shows its number.
    if (signal == SIGINT) {
        return "by Ctrl-C (SIGINT)";
    }
    if (signal == SIGTERM) {
        return "by SIGTERM";
    }
    return "by signal " + std::to_string(signal);
}

// The figures every verdict rests on.
std::string figuresText(const RunFacts& facts) {
    std::string text = IntToStrWithCommas(facts.bytesTested) + " bytes tested";
    // Tested and verified are said together only when they are equal and above zero. Otherwise
    // both counts are given: 1,000 tested and 800 verified reads "1,000 bytes tested, 800 verified
    // from the medium".
    if (facts.bytesVerified == facts.bytesTested && facts.bytesTested > 0) {
        text += " and verified from the medium";
    } else {
        text += ", " + IntToStrWithCommas(facts.bytesVerified) + " verified from the medium";
    }
    // The summary's count, so that the log and the verdict say the same.
    text += ", " + std::to_string(facts.errors) + " errors";
    // The I/O error count appears only when it is above zero, with "line" for exactly one.
    if (facts.ioErrorLines > 0) {
        text += ", " + IntToStrWithCommas(facts.ioErrorLines) + " I/O error" +
                (facts.ioErrorLines == 1 ? " line" : " lines");
    }
    text += ", " + durationText(facts.seconds);
    // Write speed divides tested bytes by write seconds and read speed divides verified bytes by
    // read seconds; an unknown speed shows as "-- MB/s".
    text += ", write " + speedText(rate(facts.bytesTested, facts.writeSeconds));
    text += ", read " + speedText(rate(facts.bytesVerified, facts.readSeconds));
    return text;
}

std::string unreadText(const RunFacts& facts) {
    // Bytes written but not verified: 1,000 tested and 600 verified gives 400. Zero or less adds
    // nothing.
    const std::int64_t unread = facts.bytesTested - facts.bytesVerified;
    if (unread <= 0) {
        return {};
    }
    return "; the last " + IntToStrWithCommas(unread) +
           " bytes written, after the last verified file, were not read back";
}

std::string nothingTestedReason(const RunFacts& facts) {
    // A negative free-space figure comes before the advice to empty the drive.
    if (facts.bytesFree < 0) {
        return "the drive's free space could not be read";
    }
    const std::string free =
        "nothing could be tested: " + IntToStrWithCommas(facts.bytesFree) + " bytes free; ";
    std::string reason = free + "empty the drive first";
    // Test files may be what fills it, or a small part of it: both are said.
    if (facts.earlierTestFiles > 0) {
        const bool one = facts.earlierTestFiles == 1;
        reason += "; it holds " + IntToStrWithCommas(facts.earlierTestFiles) +
                  (one ? " test file" : " test files") +
                  " of earlier runs (.XXX in its root folder), which can be removed";
    }
    return reason;
}

Verdict notTested(const std::string& reason, const RunFacts& facts) {
    return {VerdictKind::NotTested, ExitCode::CouldNotTest, reason + "; " + figuresText(facts)};
}

// CouldNotTest ranks 3, signal codes above 128 rank 2, errors rank 1 and everything else 0. So a
// signal code such as 130 outranks 2 only in numbers, not in rank, and 2 wins.
int rank(int exitCode) {
    if (exitCode == ExitCode::CouldNotTest) {
        return 3;
    }
    if (exitCode > 128) {
        return 2;
    }
    return exitCode == ExitCode::ErrorsFound ? 1 : 0;
}

} // namespace

Verdict verdictFor(const RunFacts& facts) {
    // The order of these checks sets precedence; moving one changes the verdict of a run that
    // meets several of them.
    if (facts.abandoned) {
        return notTested("a test file could not be created or closed", facts);
    }
    if (facts.logLost) {
        return notTested("the log could not be written in full", facts);
    }
    if (facts.stopSignal != 0 || facts.stoppedInWindow) {
        // A stop from the window has no signal, so it takes SIGINT's exit code, 128 plus SIGINT.
        const int signal = facts.stopSignal != 0 ? facts.stopSignal : SIGINT;
        const std::string by = facts.stopSignal != 0 ? signalText(signal) : "by Abort or Quit";
        return {VerdictKind::Stopped, 128 + signal,
                by + "; " + figuresText(facts) + unreadText(facts)};
    }
    // Drive loss is checked after stops, so a stopped run whose drive went away still reports
    // STOPPED.
    if (facts.driveGone) {
        return notTested("the drive went away", facts);
    }
    // Either count alone gives FAIL: the summary's errors or the logged error lines.
    if (facts.errors > 0 || facts.errorLines > 0) {
        return {VerdictKind::Fail, ExitCode::ErrorsFound, figuresText(facts)};
    }
    // With nothing tested and no errors there is nothing to judge, so the run is NOT TESTED rather
    // than PASS.
    if (facts.bytesTested == 0) {
        return notTested(nothingTestedReason(facts), facts);
    }
    return {VerdictKind::Pass, ExitCode::NoErrors, figuresText(facts)};
}

std::string_view verdictWord(VerdictKind kind) {
    switch (kind) {
    case VerdictKind::Pass:
        return "PASS";
    case VerdictKind::Fail:
        return "FAIL";
    case VerdictKind::Stopped:
        return "STOPPED";
    case VerdictKind::NotTested:
        break;
    }
    return "NOT TESTED";
}

std::string verdictLine(const Verdict& verdict, std::string_view driveName) {
    std::string line(verdictWord(verdict.kind));
    line += ' ';
    line += driveName;
    line += ": ";
    line += verdict.basis;
    return line;
}

std::string stoppedBeforeRunLine(int signal, std::string_view driveNames) {
    return std::string(verdictWord(VerdictKind::Stopped)) + " " + std::string(driveNames) + " " +
           signalText(signal) + " before the test began; nothing was written";
}

int worstExitCode(int one, int other) {
    // Ties keep the first code, so of two different signal codes the one that came first is kept.
    return rank(other) > rank(one) ? other : one;
}
