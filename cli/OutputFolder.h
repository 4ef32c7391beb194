#pragma once

#include <string>

// Makes folder for the logs or maps of a run, unless it is there: its last part only, so that a
// mistyped path is refused instead of made. Empty when the folder is there now, else why not
// ("its parent folder /nonexistent does not exist").
std::string makeOutputFolder(const std::string& folder);
