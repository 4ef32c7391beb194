#pragma once

#include <string>
#include <string_view>

// The likely cause of a failure the system reports as errno value error, in the user's terms;
// empty when there is no likely one.
std::string likelyCause(int error);

// The system's text for error and its likely cause, as in "Read-only file system: the drive is
// write-protected or mounted read-only".
std::string systemReason(int error);

// A failure as the user reads it: the drive, the result code's own text, then the system's text
// for error and the likely cause, as in "E: (/media/ann/STICK): File access denied. (Read-only
// file system: the drive is write-protected or mounted read-only)".
std::string failureMessage(std::string_view driveName, int code, int error);
