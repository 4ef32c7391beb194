#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A log written to a temporary file, as the command line writes its logs, and read back.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// A new temporary file, removed once closed.
LogFile temporaryLog();

// The lines written to file so far, without their line ends.
std::vector<std::string> linesOf(std::FILE* file);

// The number a line starts with, its digits grouped with commas: "1,536,000 bytes tested".
std::int64_t groupedNumber(const std::string& text);
