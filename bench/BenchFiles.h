#pragma once

#include <cstdint>
#include <string>

// The bytes of the files in folder whose names end in extension (".XXX"), for a run's speed.
std::int64_t bytesOfFilesEndingIn(const std::string& folder, const std::string& extension);
