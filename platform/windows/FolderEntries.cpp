/*
 * Lists a folder's entries by searching for "folder\*". Each name except "." and ".." goes to
 * visit in UTF-8. Failures are turned into result codes, and an empty search counts as success.
 */
#include "FolderEntries.h"

#include "Wide.h"
#include "engine/ResultCodes.h"
#include "platform/windows/portable/Win32Errors.h"

int forEachEntry(const std::string& folder,
                 const std::function<bool(const WIN32_FIND_DATAW&, const std::string&)>& visit) {
    std::string pattern = folder;
    // Either separator already at the end is kept, so no second one is added.
    if (!pattern.ends_with('\\') && !pattern.ends_with('/')) {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        FindFirstFileExW(wide(pattern).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? ResultCode::Success
                                             : resultCodeFromWin32Error(error);
    }
    int code = ResultCode::Success;
    do {
        const std::string name = narrow(entry.cFileName);
        // When visit stops the walk, the code stays Success.
        if (name != "." && name != ".." && !visit(entry, name)) {
            break;
        }
        if (!FindNextFileW(search, &entry)) {
            const DWORD error = GetLastError();
            // ERROR_NO_MORE_FILES is the normal end of the listing. Any other error ends it with
            // that error's code.
            code = error == ERROR_NO_MORE_FILES ? ResultCode::Success
                                                : resultCodeFromWin32Error(error);
            break;
        }
    } while (true);
    FindClose(search);
    return code;
}
