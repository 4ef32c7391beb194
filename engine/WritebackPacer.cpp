/*
 * Keeps two offsets into the test file: how far writeback was started and how far it was waited
 * for. wait() records each landed range and the first failure.
 */
#include "WritebackPacer.h"

#include "ResultCodes.h"

#include <algorithm>
#include <utility>

int WritebackPacer::written(std::int64_t end) {
    // Only whole steps are started here; a shorter tail waits for a later call or for flushStep.
    while (end - started_ >= Step) {
        file_.startWriteback(started_, Step);
        started_ += Step;
    }
    int code = ResultCode::Success;
    // With started_ at 4.5 MiB and waited_ at 0, two waits of Step bring the gap down to Lag, and
    // the loop ends.
    while (started_ - waited_ > Lag && code == ResultCode::Success) {
        code = wait(Step);
    }
    return code;
}

bool WritebackPacer::flushStep(std::int64_t end) {
    if (started_ < end) {
        file_.startWriteback(started_, end - started_);
        started_ = end;
    }
    if (waited_ >= end) {
        return false;
    }
    wait(std::min(Step, end - waited_));
    return waited_ < end;
}

int WritebackPacer::wait(std::int64_t size) {
    const int code = file_.waitWriteback(waited_, size);
    if (code == ResultCode::Success) {
        landed_.push_back({waited_, size, clock_()});
    }
    // waited_ moves on even after a failure, so a failed range is never waited for again.
    waited_ += size;
    if (firstFailure_ == ResultCode::Success) {
        firstFailure_ = code;
    }
    return code;
}

std::vector<WritebackPacer::Landed> WritebackPacer::takeLanded() {
    std::vector<Landed> landed;
    landed.swap(landed_);
    return landed;
}
