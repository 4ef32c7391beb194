/*
 * Test helpers that read a log back: a temporary stdio file, its lines without their line ends,
 * and the comma-grouped number a line starts with.
 */
#include "LogFile.h"

LogFile temporaryLog() {
    return LogFile(std::tmpfile());
}

std::vector<std::string> linesOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::int64_t groupedNumber(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        } else if (c != ',') {
            break;
        }
    }
    // Gives 1536000 for "1,536,000 bytes tested"; with no leading digit, digits stays empty and
    // std::stoll throws std::invalid_argument.
    return std::stoll(digits);
}
