#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// A drive held for one run, from before its first test file until its last is closed: released
// when destroyed, or with the process that holds it.
class DriveHold {
public:
    virtual ~DriveHold() = default;
};

// What asking for a drive gave: the hold, or none and the process id of the run that has the
// drive (0 when it cannot be told).
struct DriveClaim {
    std::unique_ptr<DriveHold> hold;
    std::int64_t holder = 0;
};

// Another run, of this process or another, is testing the drive; this run wrote nothing.
class DriveInUse : public std::runtime_error {
public:
    DriveInUse(char letter, std::int64_t holder);
    std::int64_t holder() const noexcept { return holder_; }

private:
    std::int64_t holder_;
};

// "another run is testing it (process 1234)"
std::string driveInUseReason(std::int64_t holder);
