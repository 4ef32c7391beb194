#pragma once

#include <cstdio>
#include <optional>

// Answers "orvalin --help" and "orvalin --version" on out before anything needs a display; the
// program then exits with the status returned. Any other command line gives nullopt.
std::optional<int> answerInfoRequest(int argc, char** argv, std::FILE* out);
