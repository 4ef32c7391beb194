#pragma once

#include "platform/DeviceIdentity.h"

#include <string_view>

// The identity in the text of one udev database entry ("E:ID_VENDOR=..." lines).
DeviceIdentity parseUdevEntry(std::string_view text);
