/*
 * Checks made on a drive before a run. They decide whether the drive holds the system's root or
 * the user's home, and count its files apart from earlier test files. From those findings they
 * build the warning and refusal texts.
 */
#include "DriveChecks.h"

#include "util/IntToStrWithCommas.h"

std::string systemDriveReason(const Drive& drive, const SystemFolders& folders) {
    // The system's root folder as this drive shows it: "/" on Linux, "C:\" on Windows.
    if (drive.mountPath == "/" || folders.rootDevice == drive.deviceId) {
        return "it holds the system's root folder " + drive.mountPath;
    }
    // The home check is skipped when the home folder is unknown, so an empty home cannot match by
    // device alone.
    if (!folders.home.empty() && folders.homeDevice == drive.deviceId) {
        return "it holds your home folder " + folders.home;
    }
    return {};
}

bool isTestFileName(std::string_view name) {
    // The length must exceed 4, so "1.XXX" is a test file but ".XXX" alone is not.
    return name.size() > 4 && name.ends_with(".XXX");
}

DriveFiles filesOn(const std::string& rootPath, std::int64_t limit) {
    DriveFiles found;
    // The predicate counts earlier test files into found and returns true for them, telling
    // countFiles which names are test files.
    found.others = countFiles(
        rootPath,
        [&found](std::string_view name) {
            const bool testFile = isTestFileName(name);
            found.earlierTestFiles += testFile ? 1 : 0;
            return testFile;
        },
        limit);
    return found;
}

std::string otherFilesWarning(std::string_view driveName, const FileCount& count, RunKind kind) {
    if (count.files == 0) {
        return {};
    }
    std::string text(driveName);
    text += " holds ";
    // count.complete being false means the count stopped early, so the number is a lower bound.
    text += count.complete ? "" : "at least ";
    text += IntToStrWithCommas(count.files) + (count.files == 1 ? " file" : " files");
    text += " besides test files";
    if (kind == RunKind::Quick) {
        // On a fake, a sample written past the real size lands where the drive keeps other data.
        return text + "; on a fake drive, samples written past its real size can land on them, "
                      "as any full fill's writes can: copy them elsewhere first";
    }
    return text + " (" + IntToStrWithCommas(count.bytes) +
           " bytes); they stay as they are, and only the free space is tested";
}

std::string systemDriveRefusal(std::string_view driveName, const std::string& reason,
                               RunKind kind) {
    const bool quick = kind == RunKind::Quick;
    const std::string verb = quick ? "check" : "test";
    // The verb changes with the kind, so a plain run reads "not tested, since it holds ... and
    // filling it can stop the system; give --force to test it anyway" and a quick one "not
    // checked".
    return std::string(driveName) + ": not " + verb + "ed, since " + reason + " and " +
           (quick ? "taking all its free space" : "filling it") +
           " can stop the system; give --force to " + verb + " it anyway";
}
