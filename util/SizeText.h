#pragma once

#include <cstdint>
#include <string>

// Bytes in a MB: 1,000,000, as drives are sold.
constexpr std::int64_t BytesPerMB = 1000 * 1000;

// "512 bytes", "63.9 MB", "59.63 GB": MB is 1,000,000 bytes and GB 1,000,000,000, as drives are
// sold.
std::string sizeText(std::int64_t bytes);

// value with decimals digits after the point, as printf's "%.*f" writes it.
std::string fixedText(double value, int decimals);
