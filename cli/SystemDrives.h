#pragma once

#include "platform/DriveTable.h"

#include <functional>
#include <string>

// The system's drives for this run of the program. Where their letters could not be kept,
// message hears so, once: letters then follow the mount table and may move when a drive goes.
DriveTable readSystemDrives(const std::function<void(const std::string& text)>& message);
