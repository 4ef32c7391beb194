/*
 * Fingerprints a file by its size, its modification time in nanoseconds and a hash of sampled
 * blocks, read after its cached pages are dropped.
 */
#include "platform/FileFingerprints.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<FileFingerprint> fingerprintOf(const std::string& path) {
    // O_NOFOLLOW makes a link in the last part of the path fail to open, giving nullopt.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    std::optional<FileFingerprint> print;
    if (::fstat(fd, &status) == 0) {
        // Pages the system still holds would show what the file was, not what the medium holds.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        const std::optional<std::uint64_t> blocks = sampledBlocksHash(
            status.st_size, [fd](std::int64_t offset, std::uint8_t* data, std::int64_t bytes) {
                // A failed read is passed on as -1.
                return static_cast<std::int64_t>(
                    ::pread(fd, data, static_cast<std::size_t>(bytes), static_cast<off_t>(offset)));
            });
        // Without a hash there is no fingerprint.
        if (blocks) {
            print = FileFingerprint{path, status.st_size,
                                    status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec,
                                    *blocks};
        }
    }
    ::close(fd);
    return print;
}
