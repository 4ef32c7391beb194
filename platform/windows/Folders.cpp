/*
 * Lists the visible subfolders or files of a folder through forEachEntry, and reports the path
 * separators and the current folder. Both listings share listEntries and differ only in whether
 * they keep folder entries.
 */
#include "platform/Folders.h"

#include "FolderEntries.h"
#include "Wide.h"

namespace {

// Hidden entries stay out, as names starting with "." do, like a file manager shows a folder.
bool visible(const WIN32_FIND_DATAW& entry, const std::string& name) {
    return !name.starts_with('.') && (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0;
}

int listEntries(const std::string& path, bool folders, std::vector<std::string>& names) {
    // Cleared first, so the names hold only this folder's entries, even if reading stops early
    // with an error.
    names.clear();
    return forEachEntry(path, [&](const WIN32_FIND_DATAW& entry, const std::string& name) {
        const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // Device entries are left out of both lists.
        const bool device = (entry.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;
        if (visible(entry, name) && folder == folders && !device) {
            names.push_back(name);
        }
        // Always true, so every entry is checked.
        return true;
    });
}

} // namespace

bool isPathSeparator(char c) {
    // Both separators are accepted, although pathSeparator gives the backslash.
    return c == '\\' || c == '/';
}

char pathSeparator() {
    return '\\';
}

std::string currentFolder() {
    // Called with no buffer, it returns the size needed including the terminator. The second call
    // returns the length without it: for "C:\Work", needed is 8 and length is 7.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD length = GetCurrentDirectoryW(needed, folder.data());
    // A length at or above needed means the folder changed between the two calls, so the answer is
    // empty.
    if (length == 0 || length >= needed) {
        return {};
    }
    folder.resize(length);
    return narrow(folder);
}

int listSubfolders(const std::string& path, std::vector<std::string>& names) {
    return listEntries(path, true, names);
}

int listFiles(const std::string& path, std::vector<std::string>& names) {
    return listEntries(path, false, names);
}
