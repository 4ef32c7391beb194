/*
 * Builds the refusal text for a drive another run holds, naming the holder's process only when its
 * id is above 0.
 */
#include "DriveLock.h"

#include <string>

std::string driveInUseReason(std::int64_t holder) {
    return "another run is testing it" +
           (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
}

// The letter and a colon form the drive's name, e.g. "Drive E:".
DriveInUse::DriveInUse(char letter, std::int64_t holder)
    : std::runtime_error("Drive " + std::string{letter, ':'} + " was not tested: " +
                         driveInUseReason(holder) + ", and two runs at once on one drive " +
                         "would each pass for what the other wrote. Nothing was written"),
      holder_(holder) {}
