#include "platform/SystemErrors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

std::string systemErrorText(int error) {
    char buffer[256];
    // The GNU variant gives a pointer that may or may not be the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

int writeAccessError(const std::string& folder) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
        return 0;
    }
    return errno;
}
