#pragma once

#include "platform/QuickReservation.h"

#include <string>
#include <string_view>

// The way for a file system type as the mount table names it, on the kernel of that release
// ("6.12.48-amd64").
ReserveChoice reserveWayFor(std::string_view fileSystem, std::string_view kernelRelease);

// The running kernel's release.
std::string kernelRelease();
