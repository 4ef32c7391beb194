#pragma once

#include "engine/SampleSpace.h"
#include "platform/QuickReservation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The files a quick check makes in a drive's root folder: new names only, never replacing a
// file, and on the drive's own file system only. Removes exactly the files it made, known by
// their inode, also when destroyed, so that nothing else on the drive is touched.
class PosixReservedFiles {
public:
    // leafName gives the name to try for the n-th attempt (1, 2, ...).
    PosixReservedFiles(const std::string& rootPath, std::uint64_t deviceId,
                       std::function<std::string(int attempt)> leafName);
    ~PosixReservedFiles();
    PosixReservedFiles(const PosixReservedFiles&) = delete;
    PosixReservedFiles& operator=(const PosixReservedFiles&) = delete;

    // A new file open for reading and writing, its descriptor owned here; a result code when
    // none can be made.
    int create(int& fd);
    // Closes and removes every file made; the code of the first failure, 0 when all went.
    int removeAll();
    // The names of the files made and not yet removed.
    std::vector<std::string> names() const;

private:
    struct Made {
        std::string name;
        int fd = -1;
        std::uint64_t inode = 0;
    };

    int removeOne(const Made& made) const;

    int folder_ = -1;
    std::uint64_t deviceId_;
    std::function<std::string(int)> leafName_;
    int attempt_ = 0;
    std::vector<Made> made_;
};

// Reserves the free space of the volume the files go to, the way given, for samples samples;
// a result code when it cannot.
int reserveSampleSpace(ReserveWay way, PosixReservedFiles& files, const VolumeBytes& volume,
                       int samples, std::unique_ptr<SampleSpace>& space);
