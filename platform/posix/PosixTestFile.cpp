#include "PosixTestFile.h"

#include "ErrnoMap.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Direct reads need buffers, offsets and sizes aligned to the device's logical block; 4 KiB
// covers every device in use.
constexpr std::size_t DirectAlignment = 4096;
constexpr int DirectRefused = -2;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};

int readFully(int fd, std::int64_t offset, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size - done,
                                    static_cast<off_t>(offset + static_cast<off_t>(done)));
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0) {
            return ResultCode::ShortRead;
        } else if (errno != EINTR) {
            return resultCodeFromErrno(errno);
        }
    }
    return ResultCode::Success;
}

// The daemon of a FUSE volume reads its block device through the system's cache; dropping the
// volume's own cache leaves that one, and reads back would come from memory.
void dropDeviceCache(const std::string& device) {
    if (device.empty()) {
        return;
    }
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

} // namespace

PosixTestFile::~PosixTestFile() {
    if (directFd_ >= 0) {
        ::close(directFd_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// A short count is reported as it is, not completed: completing it could meet a full volume and
// end the run quietly with part of a block in the file.
int PosixTestFile::write(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    ssize_t written = 0;
    do {
        written = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        return resultCodeFromErrno(errno);
    }
    return static_cast<std::size_t>(written) == size ? ResultCode::Success : ResultCode::ShortWrite;
}

int PosixTestFile::read(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    return readFully(fd_, offset, data, size);
}

void PosixTestFile::startWriteback(std::int64_t offset, std::int64_t size) {
    ::sync_file_range(fd_, offset, size, SYNC_FILE_RANGE_WRITE);
}

int PosixTestFile::waitWriteback(std::int64_t offset, std::int64_t size) {
    const unsigned int flags =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int result = 0;
    do {
        result = ::sync_file_range(fd_, offset, size, flags);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? ResultCode::Success : resultCodeFromErrno(errno);
}

// The cache is dropped also when the flush fails: pages the medium refused are kept clean in the
// cache, and reading them there would hide what the medium lost.
int PosixTestFile::truncate(std::int64_t size) {
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            return resultCodeFromErrno(errno);
        }
    }
    return ResultCode::Success;
}

int PosixTestFile::dropCache() {
    const int flushed = ::fdatasync(fd_) == 0 ? ResultCode::Success : resultCodeFromErrno(errno);
    // posix_fadvise gives its error as the result, not in errno.
    const int dropped = resultCodeFromErrno(::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED));
    dropDeviceCache(cachedDevice_);
    // The read-back sizes its reads to the drive's pace, so that a stop is heard between two of
    // them; read-ahead would make one read wait for seconds of a slow drive's data.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    return flushed != ResultCode::Success ? flushed : dropped;
}

int PosixTestFile::readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    // A FUSE daemon reads its device through the system's cache, where a failed read leaves a
    // large page that fails as a whole; dropped, the device is read again at this read's size.
    dropDeviceCache(cachedDevice_);
    const int direct = openDirect();
    if (direct == DirectRefused) {
        return readDropped(offset, data, size);
    }
    return readDirect(offset, data, size);
}

// A second descriptor on the same file, reading past the cache; opened on first use.
int PosixTestFile::openDirect() {
    if (directFd_ == -1) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        directFd_ = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
        if (directFd_ < 0) {
            directFd_ = DirectRefused;
        }
    }
    return directFd_;
}

// Reads the aligned span around the range and copies the range out: at the 512 bytes of a block
// where the device allows, else at 4 KiB. A file system that takes the descriptor but refuses
// the reads themselves falls back for good.
int PosixTestFile::readDirect(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    void* memory = nullptr;
    const std::size_t room = size + 2 * DirectAlignment;
    if (::posix_memalign(&memory, DirectAlignment, room) != 0) {
        return readDropped(offset, data, size);
    }
    const std::unique_ptr<void, FreeDeleter> buffer(memory);
    for (const std::int64_t alignment : {std::int64_t{512}, std::int64_t{4096}}) {
        const std::int64_t start = offset / alignment * alignment;
        const std::int64_t end =
            (offset + static_cast<std::int64_t>(size) + alignment - 1) / alignment * alignment;
        const int code =
            readSpan(start, end, offset, data, size, static_cast<std::uint8_t*>(memory));
        if (code != EINVAL) {
            return code;
        }
    }
    ::close(directFd_);
    directFd_ = DirectRefused;
    return readDropped(offset, data, size);
}

// EINVAL itself when the device refuses the alignment, else a result code.
int PosixTestFile::readSpan(std::int64_t start, std::int64_t end, std::int64_t offset,
                            std::uint8_t* data, std::size_t size, std::uint8_t* aligned) {
    ssize_t got = 0;
    do {
        got = ::pread(directFd_, aligned, static_cast<std::size_t>(end - start),
                      static_cast<off_t>(start));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == EINVAL ? EINVAL : resultCodeFromErrno(errno);
    }
    const std::int64_t skip = offset - start;
    const std::size_t available = got > skip ? static_cast<std::size_t>(got - skip) : 0;
    std::memcpy(data, aligned + skip, std::min(size, available));
    return available >= size ? ResultCode::Success : ResultCode::ShortRead;
}

// Where direct reads are refused: no read-ahead, and the range dropped from the cache first.
int PosixTestFile::readDropped(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
    ::posix_fadvise(fd_, offset, static_cast<off_t>(size), POSIX_FADV_DONTNEED);
    return readFully(fd_, offset, data, size);
}

bool PosixTestFile::deviceCacheDroppable(const std::string& cachedDevice) {
    return cachedDevice.empty() || ::access(cachedDevice.c_str(), R_OK) == 0;
}

void PosixTestFile::close() {
    if (directFd_ >= 0) {
        ::close(directFd_);
        directFd_ = -1;
    }
    if (fd_ < 0) {
        return;
    }
    const int result = ::close(fd_);
    const int error = errno;
    fd_ = -1;
    if (result != 0) {
        throw IoException(resultCodeFromErrno(error));
    }
}
