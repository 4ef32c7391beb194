/*
 * Looks drives up by letter or by exact mount path, giving a pointer into the table's own vector
 * for the first match, or nullptr.
 */
#include "DriveTable.h"

const Drive* DriveTable::find(char letter) const {
    // Lower case is raised by hand, so 'e' finds 'E'.
    const char upper =
        (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    for (const Drive& drive : drives_) {
        if (drive.letter == upper) {
            return &drive;
        }
    }
    return nullptr;
}

const Drive* DriveTable::findByMountPath(std::string_view path) const {
    for (const Drive& drive : drives_) {
        if (drive.mountPath == path) {
            return &drive;
        }
    }
    return nullptr;
}
