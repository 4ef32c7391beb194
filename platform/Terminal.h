#pragma once

#include <string_view>

constexpr int StandardOutput = 1;
constexpr int StandardError = 2;

// Lets the console show the program's UTF-8 output as text (Windows); nothing elsewhere, where
// terminals take UTF-8 already.
void useUtf8Console();

// True when fd is a terminal.
bool isTerminal(int fd);

// Columns of the terminal on fd; 0 when it does not say. Cheap enough to ask at every redraw,
// so that a resized terminal is followed.
int terminalColumns(int fd);

// Writes all of text to fd, going on after signals; false when fd refuses the rest.
bool writeAll(int fd, std::string_view text);

// True when both descriptors lead to the same terminal or file.
bool sameTarget(int fd, int otherFd);
