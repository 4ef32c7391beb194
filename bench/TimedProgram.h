#pragma once

#include <chrono>
#include <string>
#include <vector>

// Runs a program to its end and gives its wall time in seconds; throws std::runtime_error, with
// its output, when it fails or outruns timeout. output, when given, receives what it printed.
double timeProgram(const std::vector<std::string>& argv, std::chrono::seconds timeout,
                   std::string* output = nullptr);
