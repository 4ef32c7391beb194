#pragma once

#include "FileService.h"

// Tells, after an operation of a run failed, whether the drive is still there to be tested: a
// stick that was pulled out, detached or turned read-only fails every later block, and testing on
// would flood the log and count bytes the drive never held.
class DriveWatch {
public:
    explicit DriveWatch(FileService& files) : files_(files) {}

    // Called after an operation on the drive failed; true once the drive has gone, and from then
    // on.
    bool goneAfterFailure(char driveLetter) {
        gone_ = gone_ || !files_.driveWritable(driveLetter);
        return gone_;
    }
    bool gone() const { return gone_; }

private:
    FileService& files_;
    bool gone_ = false;
};
