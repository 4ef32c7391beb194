#pragma once

#include <string>
#include <vector>

// text in lines no wider than width in the map font, which joined give text again: each broken
// after the last ", " that fits, else after the last ": ", else after the last space, else
// between characters.
std::vector<std::string> brokenLines(const std::string& text, double width, double size, bool bold);
