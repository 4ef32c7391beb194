#pragma once

#include "platform/DriveTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What building the table asks of the system about each mounted file system. An empty function
// asks nothing: the device number of the mount table and no label are used.
struct MountLookups {
    // st_dev of the mount root; nullopt when it cannot be read.
    std::function<std::optional<std::uint64_t>(const std::string& mountPath)> deviceId;
    // The volume label of a source device; empty when it has none.
    std::function<std::string(const std::string& source)> volumeLabel;
    // Whether the medium under a file system is removable or optical, from its source and the
    // device number of the mount table; Fixed when neither or unknown.
    std::function<DriveKind(const std::string& source, std::uint64_t deviceId)> mediumKind;
    // What the letter of the volume mounted from source at mountPath stays with (LetterBook.h).
    std::function<std::string(const std::string& source, const std::string& mountPath)>
        volumeIdentity;
    // The letters of the drives other than "/", from their identities in mount-table order
    // ('\0' for none); without it, or without volumeIdentity, letters follow mount-table order.
    std::function<std::vector<char>(const std::vector<std::string>& identities)> letters;
    // Whether the mount root answered when its figures were read; without it every mount does.
    std::function<bool(const std::string& mountPath)> answering;
};

// Builds the table from mountinfo text, with the drives a desktop's file manager shows: "/" and
// the first mount of each other file system that mounts all of it, leaving out kernel pseudo file
// systems, container storage and the system's own mounts. Drives are ordered by letter.
DriveTable driveTableFromMountInfo(std::string_view mountInfo, const MountLookups& lookups = {});
