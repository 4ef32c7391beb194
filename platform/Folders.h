#pragma once

#include <string>
#include <vector>

// Folder access for the drive panel. Results are codes (ResultCodes.h), 0 on success.

// Whether c separates the folders of a path: '/' everywhere, and '\' too on Windows.
bool isPathSeparator(char c);

// The separator of this system's own paths, which a child's name is joined with.
char pathSeparator();

// The process's current folder; empty when it cannot be read. Nothing here changes it: a
// program that made a shown folder current would keep that drive busy and block ejecting it.
std::string currentFolder();

// Visible sub-folders of path (no "." entries, no names starting with "."), unsorted. A link
// counts as what it leads to, as in a file manager; a broken link is neither folder nor file.
int listSubfolders(const std::string& path, std::vector<std::string>& names);

// Ordinary visible files of path (names starting with "." left out; no devices, pipes or
// sockets), unsorted.
int listFiles(const std::string& path, std::vector<std::string>& names);
