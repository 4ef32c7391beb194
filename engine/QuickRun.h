#pragma once

#include "DriveRun.h"

// How the samples were placed, for the user: "by device offset", "in allocation order, since ...".
std::string samplePlacementText(bool deviceOffsets);

// The quick check of a drive: reserves its free space without writing it, checks samples over
// it and removes its own files, whatever happened. Says how it placed the samples and what it
// wrote through its progress's notes.
class QuickRun : public DriveRun {
public:
    // At least this many samples are spread over the space at first.
    static constexpr int Samples = 1000;

    // spareUsedSpace: the drive holds files of the user's (QuickSettings).
    QuickRun(const RunSeat& seat, std::uint64_t runId, bool spareUsedSpace);

    void execute() override;
    RunResult result() const override { return result_; }

private:
    void checkDrive(char letter);
    void check(SampleReservation& reservation);
    void release(SampleReservation& reservation);
    void report(QuickPhase phase, double done);

    RunSeat seat_;
    std::uint64_t runId_;
    bool spareUsedSpace_;
    RunResult result_;
};
