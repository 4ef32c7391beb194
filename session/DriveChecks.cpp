/*
 * Decides what a run may do to a drive before it starts, and words the warnings, questions and
 * refusals about that. systemFolders and systemDriveReason find whether the drive holds the root
 * or the home folder. filesOn counts the drive's files and sets test files apart. quickLookFirst
 * and quickRefusal turn on whether reserveWayOn finds a way to reserve space on the drive. The
 * text builders take the run kind and word the quick check, which takes free space for a while,
 * apart from a full fill, which leaves its test files behind.
 */
#include "DriveChecks.h"

#include "platform/PathDevice.h"
#include "platform/QuickReservation.h"
#include "platform/SystemFileService.h"
#include "util/IntToStrWithCommas.h"

SystemFolders systemFolders() {
    // The home device is looked up only when the home folder is known, so an empty home leaves it
    // unset.
    SystemFolders folders{deviceIdOf(systemFolder()), homeFolder(), std::nullopt};
    if (!folders.home.empty()) {
        folders.homeDevice = deviceIdOf(folders.home);
    }
    return folders;
}

std::string systemDriveReason(const Drive& drive, const SystemFolders& folders) {
    // The system's root folder as this drive shows it: "/" on Linux, "C:\" on Windows.
    if (drive.mountPath == "/" || folders.rootDevice == drive.deviceId) {
        return "it holds the system's root folder " + drive.mountPath;
    }
    if (!folders.home.empty() && folders.homeDevice == drive.deviceId) {
        return "it holds your home folder " + folders.home;
    }
    return {};
}

bool isTestFileName(std::string_view name) {
    // A name must be longer than four characters, so ".XXX" alone is not taken, while "1.XXX" is.
    return name.size() > 4 && name.ends_with(".XXX");
}

DriveFiles filesOn(const std::string& rootPath, std::int64_t limit) {
    DriveFiles found;
    // The predicate adds each test file to earlierTestFiles as countFiles walks the tree. Its true
    // result marks the names that are kept out of others.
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

bool quickLookFirst(const Drive& drive, const DriveFiles& files, RunKind kind) {
    // A quick look comes first only for a run other than the quick check, only when other files
    // are present, and only where reserveWayOn finds a way for the quick check to run.
    return kind != RunKind::Quick && files.others.files > 0 && reserveWayOn(drive).way;
}

std::string otherFilesWarning(std::string_view driveName, const FileCount& count, RunKind kind,
                              bool lookFirst) {
    if (count.files == 0) {
        return {};
    }
    std::string text(driveName);
    text += " holds ";
    // A count cut off at its limit reads, for example, "holds at least 100,000 files".
    text += count.complete ? "" : "at least ";
    text += IntToStrWithCommas(count.files) + (count.files == 1 ? " file" : " files");
    text += " besides test files";
    // The quick wording leaves out the byte total. A full run's wording adds it in brackets and,
    // with lookFirst, says that a quick look comes first.
    if (kind == RunKind::Quick) {
        // On a fake, a sample written past the real size lands where the drive keeps other data.
        return text + "; on a fake drive, samples written past its real size can land on them, "
                      "as any full fill's writes can: copy them elsewhere first";
    }
    // Only the free space is written, but on a fake drive the free space is where they lie.
    return text + " (" + IntToStrWithCommas(count.bytes) + " bytes); " +
           (lookFirst ? "a quick check looks for a fake first, whose fill would overwrite them"
                      : "only the free space is tested, but on a fake drive a fill overwrites "
                        "them: copy them elsewhere first");
}

std::string otherFilesQuestion(std::string_view driveName, const FileCount& count, RunKind kind,
                               bool lookFirst) {
    const bool quick = kind == RunKind::Quick;
    std::string text = std::string(driveName) + " holds " + (count.complete ? "" : "at least ") +
                       IntToStrWithCommas(count.files) + (count.files == 1 ? " file" : " files") +
                       " (" + IntToStrWithCommas(count.bytes) +
                       " bytes) besides test files. Only free space is written, but on a fake "
                       "drive writes past its real size land on the files and destroy them. ";
    if (quick) {
        text += "The quick check writes a few samples first and stops at the first sign of a "
                "fake. ";
    } else if (lookFirst) {
        text += "A quick check looks for a fake first, and the test does not start on one. ";
    }
    // The text ends with "Check it anyway?" for the quick check and "Test it anyway?" otherwise.
    return text + "Copy them elsewhere first if they matter. " + (quick ? "Check" : "Test") +
           " it anyway?";
}

std::string systemDriveQuestion(std::string_view driveName, const std::string& reason,
                                RunKind kind) {
    const bool quick = kind == RunKind::Quick;
    return std::string(driveName) + ": " + reason + ". " +
           (quick ? "The quick check takes all its free space for a while"
                  : "The test fills all its free space and leaves its test files there") +
           ", and programs may fail to save their files until " +
           (quick ? "it has ended" : "you remove the test files") + ". " +
           (quick ? "Check" : "Test") + " it anyway?";
}

std::string systemDriveRefusal(std::string_view driveName, const std::string& reason,
                               RunKind kind) {
    const bool quick = kind == RunKind::Quick;
    // Adding "ed" to the verb gives "not checked" or "not tested".
    const std::string verb = quick ? "check" : "test";
    return std::string(driveName) + ": not " + verb + "ed, since " + reason + " and " +
           (quick ? "taking all its free space" : "filling it") +
           " can stop the system; give --force to " + verb + " it anyway";
}

std::optional<Verdict> quickRefusal(const Drive& drive, std::string_view fullCheck) {
    // Where reserveWayOn has a way, there is nothing to refuse. Otherwise its refusal text leads
    // the basis, with kind NotTested and exit CouldNotTest.
    const ReserveChoice way = reserveWayOn(drive);
    if (way.way) {
        return std::nullopt;
    }
    return Verdict{VerdictKind::NotTested, ExitCode::CouldNotTest,
                   way.refusal + "; nothing was written. " + std::string(fullCheck)};
}

std::vector<std::string> warningsBeforeRun(const Drive& drive, std::string_view driveName,
                                           const DriveFiles& files, RunKind kind, bool lookFirst) {
    std::vector<std::string> warnings;
    if (std::string warning = otherFilesWarning(driveName, files.others, kind, lookFirst);
        !warning.empty()) {
        warnings.push_back(std::move(warning));
    }
    // The quick check drops the caches it reads through itself.
    if (kind != RunKind::Quick && !readBackBypassesCache(drive)) {
        // This warning is given only for a run other than the quick check, and it names
        // drive.source as what this user could not read.
        warnings.push_back(std::string(driveName) + ": the drive's cache could not be bypassed (" +
                           drive.source + " cannot be read by this user), so the read-back may " +
                           "come from memory; run as root to read from the medium");
    }
    return warnings;
}
