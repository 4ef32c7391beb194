#include "ExtentReservation.h"

#include "ErrnoMap.h"
#include "FileExtentMap.h"
#include "PosixTestFile.h"
#include "engine/ResultCodes.h"
#include "platform/MappedSampleSpace.h"
#include "platform/ReserveInFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// One file holds at most this much, far below every file system's largest file.
constexpr std::int64_t MaxFileBytes = std::int64_t{1} << 40;

int allocate(int fd, std::int64_t bytes) {
    int result = 0;
    do {
        result = ::fallocate(fd, 0, 0, static_cast<off_t>(bytes));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? ResultCode::Success : resultCodeFromErrno(errno);
}

// The parts of the files fds as the file system places them, the extents of fds[i] in file i.
int mapParts(const std::vector<int>& fds, std::vector<MappedSampleSpace::Part>& parts) {
    for (std::size_t file = 0; file < fds.size(); ++file) {
        const std::optional<std::vector<VolumeExtent>> extents = fileExtentMap(fds[file]);
        if (!extents) {
            return resultCodeFromErrno(EOPNOTSUPP);
        }
        for (const VolumeExtent& extent : *extents) {
            parts.push_back({file, extent});
        }
    }
    return ResultCode::Success;
}

} // namespace

// Every file is made and filled before any is mapped. A file that ran the volume full stays among
// them with what it was given.
int reserveExtentSpace(PosixReservedFiles& files, std::int64_t reserveBytes, std::int64_t pushBytes,
                       std::unique_ptr<SampleSpace>& space) {
    std::vector<int> fds;
    std::vector<std::unique_ptr<TestFile>> testFiles;
    const auto makeFile = [&] {
        int fd = -1;
        if (const int code = files.create(fd); code != ResultCode::Success) {
            return code;
        }
        fds.push_back(fd);
        testFiles.push_back(std::make_unique<PosixTestFile>(::fcntl(fd, F_DUPFD_CLOEXEC, 0)));
        return ResultCode::Success;
    };
    const auto fill = [&](std::int64_t bytes) { return allocate(fds.back(), bytes); };
    if (const int code = reserveInFiles(reserveBytes, MaxFileBytes, makeFile, fill);
        code != ResultCode::Success) {
        return code;
    }
    std::vector<MappedSampleSpace::Part> parts;
    if (const int code = mapParts(fds, parts); code != ResultCode::Success) {
        return code;
    }
    std::unique_ptr<MappedSampleSpace> mapped = MappedSampleSpace::make(
        std::move(testFiles), std::move(parts), pushBytes, static_cast<std::uint64_t>(::getpid()));
    if (!mapped) {
        return ResultCode::DiskFull;
    }
    space = std::move(mapped);
    return ResultCode::Success;
}
