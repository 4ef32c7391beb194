#pragma once

// A program with a window has no console of its own on Windows: this attaches the console of the
// command prompt that started it, when there is one and standard output goes nowhere else, so that
// --help and --version print there. Does nothing on other systems.
void useParentConsole();
