#pragma once

#include <string>
#include <string_view>

// The likely cause of a failure the system reports as errno value error, in the user's terms;
// empty when there is no likely one.
std::string likelyCause(int error);

// The system's text for error and its likely cause, as in "Read-only file system: the drive is
// write-protected or mounted read-only".
std::string systemReason(int error);

// The errno value behind a failed create or close of a test file on the drive at mountPath,
// asking the drive itself where the code alone cannot tell a read-only drive from one that
// belongs to someone else.
int systemErrorOn(const std::string& mountPath, int code);

// A failure as the user reads it: the drive, the result code's own text, then the system's text
// for error and the likely cause, as in "E: (/media/ann/STICK): File access denied. (Read-only
// file system: the drive is write-protected or mounted read-only)".
std::string failureMessage(std::string_view driveName, int code, int error);

// Why a drive whose root did not answer when the drive table was read is not tested:
// "drive E: (/mnt/share) does not answer (its file system does not respond); it was not tested".
std::string notAnsweringReason(std::string_view driveName);
