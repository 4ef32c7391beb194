#pragma once

// The result code for a Windows error number (GetLastError). Result codes are Windows' own
// numbers; the few that say the same in other words become the code the run knows (a full disk,
// an existing file, a medium gone), and none becomes a code the run gives a meaning to of its
// own (short read, short write). 0, a failure without a reason, is an I/O error.
int resultCodeFromWin32Error(unsigned long error);
