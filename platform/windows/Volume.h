#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What Windows says of the volume at a root folder ("E:\").
struct VolumeFacts {
    std::string label;
    std::string fileSystem; // "NTFS", "FAT32", "exFAT", ...
    std::uint32_t serial = 0;
    bool readOnly = false;
};

// nullopt when the root holds no volume (an empty card reader, a drive gone).
std::optional<VolumeFacts> volumeFactsOf(const std::string& root);

// The root folder of the volume holding path ("E:\"); empty when path leads to none.
std::string volumeRootOf(const std::string& path);

// The sector size unbuffered I/O on the volume at root must align to: the device's logical
// sector as the storage driver reports it, else the file system's bytes per sector, else 4 KiB.
std::size_t sectorBytesOf(const std::string& root);
