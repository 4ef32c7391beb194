/*
 * Sums the sizes of regular files directly in folder whose extension, dot included, matches
 * exactly; subfolders are not entered.
 */
#include "BenchFiles.h"

#include <filesystem>

std::int64_t bytesOfFilesEndingIn(const std::string& folder, const std::string& extension) {
    std::int64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            bytes += static_cast<std::int64_t>(entry.file_size());
        }
    }
    return bytes;
}
