#pragma once

#include <cstdint>
#include <string>

// "512 bytes", "63.9 MB", "59.63 GB": MB is 1,000,000 bytes and GB 1,000,000,000, as drives are
// sold.
std::string sizeText(std::int64_t bytes);
