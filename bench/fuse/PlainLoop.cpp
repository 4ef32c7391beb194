/*
 * Moves the block cycle's I/O pattern directly with pread and pwrite, so the pattern's raw cost
 * can be timed. plainLoop creates numbered files in the folder until one cannot be created or one
 * ends short of 2 GiB. For each file, fillFile writes each MiB first as zeros and then as ones
 * over the bytes the zeros reached, reading each write back at once, and all calls share one
 * Buffers. verify then flushes the file, drops its cache and optionally the device's, and reads
 * the whole file back as ones. Its time is summed separately from the run's total.
 */
#include "PlainLoop.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t CallBytes = 1024 * 1024;
constexpr off_t MaxFileBytes = off_t{2} * 1024 * 1024 * 1024;

// One set of 1 MiB buffers is allocated per run and reused by every call, so allocation stays out
// of the timed loop.
struct Buffers {
    std::vector<std::uint8_t> zeros = std::vector<std::uint8_t>(CallBytes, 0x00);
    std::vector<std::uint8_t> ones = std::vector<std::uint8_t>(CallBytes, 0xFF);
    std::vector<std::uint8_t> read = std::vector<std::uint8_t>(CallBytes);
};

// Each read is compared, as the run compares each block.
void readBack(int fd, off_t offset, std::size_t bytes, const std::vector<std::uint8_t>& expected,
              Buffers& buffers) {
    if (::pread(fd, buffers.read.data(), bytes, offset) != static_cast<ssize_t>(bytes) ||
        std::memcmp(buffers.read.data(), expected.data(), bytes) != 0) {
        throw std::runtime_error("the plain loop read back other data than it wrote");
    }
}

// One pattern written and read back; the bytes that went through, fewer than asked where the
// volume is full.
std::size_t writeAndReadBack(int fd, off_t offset, std::size_t bytes,
                             const std::vector<std::uint8_t>& pattern, Buffers& buffers) {
    const ssize_t written = ::pwrite(fd, pattern.data(), bytes, offset);
    // Zero bytes and an error both count as nothing written, which ends the file in fillFile.
    if (written <= 0) {
        return 0;
    }
    readBack(fd, offset, static_cast<std::size_t>(written), pattern, buffers);
    return static_cast<std::size_t>(written);
}

off_t fillFile(int fd, Buffers& buffers) {
    off_t offset = 0;
    while (offset < MaxFileBytes) {
        // The last call of a file is cut to what remains under MaxFileBytes. Since offset only
        // grows by full MiB before a break, that is still a full MiB.
        const auto wanted = static_cast<std::size_t>(
            std::min<off_t>(static_cast<off_t>(CallBytes), MaxFileBytes - offset));
        const std::size_t zeros = writeAndReadBack(fd, offset, wanted, buffers.zeros, buffers);
        // The ones cover only the bytes the zeros reached. A short write of zeros, say 300 KiB on
        // a full volume, limits this step and then ends the file.
        const std::size_t ones = writeAndReadBack(fd, offset, zeros, buffers.ones, buffers);
        offset += static_cast<off_t>(ones);
        // A short step means the volume is full. The file keeps the bytes that both patterns
        // covered.
        if (ones < wanted) {
            break;
        }
    }
    return offset;
}

void dropDeviceCache(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void verify(int fd, off_t bytes, const std::string& cachedDevice, Buffers& buffers) {
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    // After fdatasync the pages are clean, so POSIX_FADV_DONTNEED can drop them. The reads below
    // then reach the volume. Under a FUSE volume the block device keeps its own cache, so that
    // cache is dropped too.
    if (!cachedDevice.empty()) {
        dropDeviceCache(cachedDevice);
    }
    // Reads back in 1 MiB chunks, with a shorter last chunk when bytes is not a multiple of 1 MiB.
    // For example, 2.5 MiB reads as 1, 1 and 0.5 MiB.
    for (off_t offset = 0; offset < bytes; offset += static_cast<off_t>(CallBytes)) {
        const auto chunk = static_cast<std::size_t>(
            std::min<off_t>(static_cast<off_t>(CallBytes), bytes - offset));
        readBack(fd, offset, chunk, buffers.ones, buffers);
    }
}

} // namespace

PhasedResult plainLoop(const std::string& folder, const std::string& cachedDevice) {
    Buffers buffers;
    std::int64_t total = 0;
    double verifySeconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int number = 1;; ++number) {
        const std::string path = folder + "/plain" + std::to_string(number) + ".bin";
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
        // A failed open ends the run, including one that fails because the file already exists or
        // the volume has no room.
        if (fd < 0) {
            break;
        }
        const off_t bytes = fillFile(fd, buffers);
        const auto verifyStart = std::chrono::steady_clock::now();
        verify(fd, bytes, cachedDevice, buffers);
        verifySeconds += secondsSince(verifyStart);
        ::close(fd);
        total += bytes;
        // A file under 2 GiB means the volume filled, so no next file is made.
        if (bytes < MaxFileBytes) {
            break;
        }
    }
    // The total time includes the verify seconds reported beside it.
    return {{secondsSince(start), total}, verifySeconds};
}
