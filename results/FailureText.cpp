/*
 * Builds the failure messages the user reads: the system's text for an errno value, with a plain
 * cause where one is likely, and the drive's name in front. For an access denial the drive itself
 * is asked for the errno, so a read-only drive and another user's drive get different causes.
 */
#include "FailureText.h"

#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "platform/SystemErrors.h"

#include <cerrno>

std::string likelyCause(int error) {
    switch (error) {
    case EROFS:
        return "the drive is write-protected or mounted read-only";
    case EACCES:
    case EPERM:
        return "the drive belongs to another user";
    case ENOSPC:
#ifdef EDQUOT // disk quotas: not every C library names them
    case EDQUOT:
#endif
        return "the drive is full";
    case EIO:
        return "the drive is failing or its connection is loose";
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM // Linux's own, as ESHUTDOWN
    case ENOMEDIUM:
#endif
    case ENOTCONN:
    case ECONNABORTED:
#ifdef ESHUTDOWN
    case ESHUTDOWN:
#endif
        return "the drive was pulled out or its driver stopped";
    case ENOENT:
        return "the drive was unmounted";
    case EEXIST:
        return "the test file names of this second are all taken";
    case EMFILE:
    case ENFILE:
        return "too many files are open on this system";
    case ENAMETOOLONG:
    case EINVAL:
        return "the file system does not accept the test file's name";
    default:
        return {};
    }
}

int systemErrorOn(const std::string& mountPath, int code) {
    // Only AccessDenied is ambiguous here; a writeAccessError of 0 falls back to the ordinary
    // mapping of the code.
    if (code == ResultCode::AccessDenied && !mountPath.empty()) {
        if (const int error = writeAccessError(mountPath); error != 0) {
            return error;
        }
    }
    return errnoOfResultCode(code);
}

std::string systemReason(int error) {
    std::string text = systemErrorText(error);
    // An errno with no likely cause gets the system's text alone, with no trailing colon.
    if (const std::string cause = likelyCause(error); !cause.empty()) {
        text += ": " + cause;
    }
    return text;
}

std::string failureMessage(std::string_view driveName, int code, int error) {
    // The code gives the first text and error the reason in parentheses, so the two may differ, as
    // when systemErrorOn found a read-only drive behind an access denial.
    return std::string(driveName) + ": " + errorMessageText(ioErrorText(code)) + " (" +
           systemReason(error) + ")";
}

std::string notAnsweringReason(std::string_view driveName) {
    return "drive " + std::string(driveName) +
           " does not answer (its file system does not respond); it was not tested";
}
