#include "DriveChecks.h"

#include "IntToStrWithCommas.h"

std::string systemDriveReason(const Drive& drive, const SystemFolders& folders) {
    if (drive.mountPath == "/" || folders.rootDevice == drive.deviceId) {
        return "it holds the system's root folder /";
    }
    if (!folders.home.empty() && folders.homeDevice == drive.deviceId) {
        return "it holds your home folder " + folders.home;
    }
    return {};
}

bool isTestFileName(std::string_view name) {
    return name.size() > 4 && name.ends_with(".XXX");
}

std::string otherFilesWarning(std::string_view driveName, const FileCount& count) {
    if (count.files == 0) {
        return {};
    }
    std::string text(driveName);
    text += " holds ";
    text += count.complete ? "" : "at least ";
    text += IntToStrWithCommas(count.files) + (count.files == 1 ? " file" : " files");
    text += " besides test files (" + IntToStrWithCommas(count.bytes) + " bytes)";
    text += "; they stay as they are, and only the free space is tested";
    return text;
}
