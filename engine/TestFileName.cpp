/*
 * Builds test file names from a time text and retries creation under numbered names while earlier
 * files hold the name.
 */
#include "TestFileName.h"

#include "ResultCodes.h"

std::string testFileLeafName(std::string_view timeText, int clash) {
    std::string name(timeText);
    if (clash > 1) {
        name.append("_").append(std::to_string(clash));
    }
    // The character replacement runs after the suffix and extension are added; neither holds ':'
    // or ' ', so only the time text changes, e.g. "12:30 AM" gives "12-30_AM.XXX".
    name += ".XXX";
    for (char& c : name) {
        if (c == ':') {
            c = '-';
        } else if (c == ' ') {
            c = '_';
        }
    }
    return name;
}

int createUnderFreeName(int& attempt, int lastAttempt, const std::function<int(int n)>& create) {
    int code = ResultCode::FileExists;
    // With attempt 0 and lastAttempt 2, create(1) and create(2) run if both give FileExists;
    // attempt ends at 2.
    while (code == ResultCode::FileExists && attempt < lastAttempt) {
        code = create(++attempt);
    }
    return code;
}
