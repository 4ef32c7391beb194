#pragma once

#include "engine/SampleSpace.h"
#include "platform/QuickReservation.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The files a quick check makes in a drive's root folder: new names only (CREATE_NEW), never
// replacing a file, and on the drive's own volume only. Removes exactly the files it made,
// through the handles it made them with, also when destroyed, so that nothing else on the drive
// is touched.
class WindowsReservedFiles {
public:
    // rootPath is the drive's root ("E:\"), volumeSerial its volume's; leafName gives the name
    // to try for the n-th attempt (1, 2, ...).
    WindowsReservedFiles(std::string rootPath, std::uint32_t volumeSerial,
                         std::function<std::string(int attempt)> leafName);
    ~WindowsReservedFiles();
    WindowsReservedFiles(const WindowsReservedFiles&) = delete;
    WindowsReservedFiles& operator=(const WindowsReservedFiles&) = delete;

    // A new file open for reading, writing and removal, its handle owned here (duplicate it to
    // hand it on) and path its full path; a result code when none can be made.
    int create(HANDLE& handle, std::wstring& path);
    // Removes every file made, once all other handles on it are closed; the code of the first
    // failure, 0 when all went.
    int removeAll();
    // The names of the files made and not yet removed.
    std::vector<std::string> names() const;
    const std::string& rootPath() const { return root_; }

private:
    struct Made {
        std::string name;
        HANDLE handle = INVALID_HANDLE_VALUE;
    };

    std::string root_;
    std::uint32_t serial_;
    std::function<std::string(int)> leafName_;
    int attempt_ = 0;
    std::vector<Made> made_;
};

// Reserves the free space of the volume the files go to, the way given, for samples samples;
// a result code when it cannot.
int reserveSampleSpace(ReserveWay way, WindowsReservedFiles& files, const VolumeBytes& volume,
                       int samples, std::unique_ptr<SampleSpace>& space);
