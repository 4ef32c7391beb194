#pragma once

#include "LetterBook.h"

#include <string>
#include <vector>

// Where this user's letters are kept on this machine: $XDG_STATE_HOME/orvalin/letters, by
// default ~/.local/state/orvalin/letters; empty when neither variable says where.
std::string letterStatePath();

// The letters kept at path; none when the file is missing, unreadable or broken.
std::vector<RememberedLetter> readLetterState(const std::string& path);

// Keeps the letters at path, making its folder as needed; the file is replaced whole or not at
// all. False when it cannot be written.
bool writeLetterState(const std::string& path, const std::vector<RememberedLetter>& remembered);
