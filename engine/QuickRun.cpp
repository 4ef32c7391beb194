/*
 * Runs the quick capacity check on the drive the window names. execute hands checkDrive to
 * runOnChosenDrive; checkDrive reserves free space for the samples; check runs a QuickCheck over
 * that space, with report passing its phases to the progress and the window's stop flag ending it;
 * release removes the reservation's files afterwards. Everything found gathers in result_.quick,
 * and the progress sees the Ended phase last.
 */
#include "QuickRun.h"

#include "ResultCodes.h"
#include "RunFrame.h"
#include "TestFileName.h"
#include "util/SizeText.h"

QuickRun::QuickRun(const RunSeat& seat, std::uint64_t runId, bool spareUsedSpace)
    : seat_(seat), runId_(runId), spareUsedSpace_(spareUsedSpace) {
    result_.kind = RunKind::Quick;
    // From here on seat_.progress is called without a null check.
    seat_.progress = &progressOrNone(seat_.progress);
}

void QuickRun::execute() {
    runOnChosenDrive(seat_.window, seat_.files, [this](char letter) { checkDrive(letter); });
    result_.figures.phase = RunPhase::Ended;
    // Also reported when no drive was chosen, but not when the body threw.
    seat_.progress->progressed(result_.figures);
}

void QuickRun::checkDrive(char letter) {
    const std::string timeText = seat_.timeText();
    ReserveResult reserved = seat_.files.reserveSamples(
        letter, [&timeText](int attempt) { return testFileLeafName(timeText, attempt); }, Samples);
    QuickFindings& findings = result_.quick;
    findings.claimedBytes = reserved.claimedBytes;
    findings.reserveCode = reserved.code;
    // Without a reservation there is nothing to check or remove; the claimed size and the code
    // stay in the findings.
    if (!reserved.reservation) {
        return;
    }
    // A reservation that came back with a failing code is still released, its space unchecked.
    if (reserved.code == ResultCode::Success) {
        check(*reserved.reservation);
    }
    release(*reserved.reservation);
}

std::string samplePlacementText(bool deviceOffsets) {
    return deviceOffsets ? "by device offset"
                         : "in allocation order, since the device's addresses cannot be known here";
}

namespace {

// What the check wrote besides its samples, and why.
std::string pushNote(const QuickResult& result) {
    const std::string all = "; " + sizeText(result.bytesWritten) + " written in all";
    if (result.pushedBytes == 0) {
        return "wrote nothing to push the drive's own cache out, since the samples showed the "
               "loss without it" +
               all;
    }
    return "wrote " + sizeText(result.pushedBytes) +
           " after the samples to push the drive's own cache out" +
           (result.rounds > 1 ? " (over " + std::to_string(result.rounds) + " rounds)"
                              : std::string()) +
           all;
}

} // namespace

void QuickRun::check(SampleReservation& reservation) {
    SampleSpace& space = reservation.space();
    QuickFindings& findings = result_.quick;
    findings.deviceOffsets = space.deviceOffsets();
    findings.slack = space.positionSlack();
    findings.spanBytes = space.endPosition() - space.firstPosition();
    findings.reservedBytes = space.heldBytes();
    seat_.progress->noted("reserved " + sizeText(findings.reservedBytes) +
                          " of free space without writing it; samples are placed " +
                          samplePlacementText(findings.deviceOffsets));
    QuickSettings settings;
    settings.runId = runId_;
    settings.samples = Samples;
    settings.resolution = quickResolution(findings.claimedBytes);
    settings.spareUsedSpace = spareUsedSpace_;
    RunWindow& window = seat_.window;
    findings.result =
        QuickCheck(
            space, settings, [this](QuickPhase phase, double done) { report(phase, done); },
            [&window] {
                window.processEvents();
                return window.stopFlag();
            })
            .run();
    findings.pushBytes = findings.result.pushedBytes;
    // No rounds means the check ended before any write-and-read round, as when the ladder showed a
    // loss, so there is no push to describe.
    if (findings.result.rounds > 0) {
        seat_.progress->noted(pushNote(findings.result));
    }
}

void QuickRun::release(SampleReservation& reservation) {
    QuickFindings& findings = result_.quick;
    // Taken before removal: if removal fails, every name the reservation held is recorded as left
    // behind.
    const std::vector<std::string> left = reservation.names();
    findings.removeCode = reservation.removeAll();
    if (findings.removeCode != ResultCode::Success) {
        findings.leftBehind = left;
    }
}

void QuickRun::report(QuickPhase phase, double done) {
    RunFigures& figures = result_.figures;
    figures.quickPhase = phase;
    figures.quickDone = done;
    // Only reading counts as verifying; writing, pushing and narrowing all show as writing.
    figures.phase = phase == QuickPhase::Reading ? RunPhase::Verifying : RunPhase::Writing;
    seat_.progress->progressed(figures);
}
