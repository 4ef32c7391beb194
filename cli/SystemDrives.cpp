/*
 * Reads the system drive table. When its letters cannot be kept, it passes one warning to message
 * before returning the table.
 */
#include "SystemDrives.h"

DriveTable readSystemDrives(const std::function<void(const std::string& text)>& message) {
    DriveTable table = DriveTable::readSystem();
    if (!table.lettersKept()) {
        message("warning: drive letters cannot be kept, as the state folder "
                "($XDG_STATE_HOME/orvalin, by default ~/.local/state/orvalin) cannot be written: "
                "letters follow the mount table and may change when a drive is removed");
    }
    return table;
}
