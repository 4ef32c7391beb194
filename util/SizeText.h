#pragma once

#include <cstdint>
#include <string>

// "512 bytes", "63.9 MB", "59.63 GB": MB is 1,048,576 bytes and GB 1,073,741,824, as in the
// rest of the command line's figures.
std::string sizeText(std::int64_t bytes);
