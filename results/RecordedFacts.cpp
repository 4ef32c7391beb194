/*
 * Builds the verdict's RunFacts from a finished recorder: its figures, error-line count and write
 * and read seconds. Abandonment, log loss, stop signals, duration and earlier test files stay at
 * their defaults.
 */
#include "RecordedFacts.h"

RunFacts recordedFacts(const RunRecorder& recorder) {
    const RunFigures& figures = recorder.figures();
    RunFacts facts;
    facts.driveGone = figures.driveGone;
    facts.bytesFree = figures.bytesExpected;
    facts.bytesTested = figures.bytesTested;
    facts.bytesVerified = figures.bytesVerified;
    facts.errors = figures.errorCount;
    facts.errorLines = recorder.errorLines();
    facts.ioErrorLines = figures.ioErrorLines;
    facts.writeSeconds = recorder.writeSeconds();
    facts.readSeconds = recorder.readSeconds();
    return facts;
}
