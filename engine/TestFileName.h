#pragma once

#include <functional>
#include <string>
#include <string_view>

// The file name made from a time text: ':' becomes '-', ' ' becomes '_', then ".XXX". From the
// second name on (clash 2, 3, ...) "_<clash>" stands before ".XXX", so no file is ever replaced.
std::string testFileLeafName(std::string_view timeText, int clash = 1);

// Tries create(n) for n = attempt + 1, attempt + 2, ... while it gives FileExists (the name of
// that attempt is taken), up to lastAttempt; attempt is left at the last one tried. The code of
// the last try: FileExists when every name was taken.
int createUnderFreeName(int& attempt, int lastAttempt, const std::function<int(int n)>& create);
