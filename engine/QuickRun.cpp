#include "QuickRun.h"

#include "ResultCodes.h"
#include "RunFrame.h"
#include "TestFileName.h"
#include "util/SizeText.h"

QuickRun::QuickRun(const RunSeat& seat, std::uint64_t runId) : seat_(seat), runId_(runId) {
    result_.kind = RunKind::Quick;
    seat_.progress = &progressOrNone(seat_.progress);
}

void QuickRun::execute() {
    runOnChosenDrive(seat_.window, seat_.files, [this](char letter) { checkDrive(letter); });
    result_.figures.phase = RunPhase::Ended;
    seat_.progress->progressed(result_.figures);
}

void QuickRun::checkDrive(char letter) {
    const std::string timeText = seat_.timeText();
    ReserveResult reserved = seat_.files.reserveSamples(
        letter, [&timeText](int attempt) { return testFileLeafName(timeText, attempt); }, Samples);
    QuickFindings& findings = result_.quick;
    findings.claimedBytes = reserved.claimedBytes;
    findings.reserveCode = reserved.code;
    if (!reserved.reservation) {
        return;
    }
    if (reserved.code == ResultCode::Success) {
        check(*reserved.reservation);
    }
    release(*reserved.reservation);
}

std::string samplePlacementText(bool deviceOffsets) {
    return deviceOffsets ? "by device offset"
                         : "in allocation order, since the device's addresses cannot be known here";
}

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
    RunWindow& window = seat_.window;
    findings.result =
        QuickCheck(
            space, settings, [this](QuickPhase phase, double done) { report(phase, done); },
            [&window] {
                window.processEvents();
                return window.stopFlag();
            })
            .run();
    findings.pushBytes = space.pushBytes();
    if (findings.result.rounds > 0) {
        seat_.progress->noted("wrote " + sizeText(findings.pushBytes) +
                              " after the samples to push the drive's own cache out" +
                              (findings.result.rounds > 1
                                   ? " (" + std::to_string(findings.result.rounds) + " times)"
                                   : std::string()) +
                              "; " + sizeText(findings.result.bytesWritten) + " written in all");
    }
}

void QuickRun::release(SampleReservation& reservation) {
    QuickFindings& findings = result_.quick;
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
    figures.phase = phase == QuickPhase::Reading ? RunPhase::Verifying : RunPhase::Writing;
    seat_.progress->progressed(figures);
}
