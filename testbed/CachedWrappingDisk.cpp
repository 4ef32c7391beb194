// nbdkit sh plugin: a fake-capacity stick with a cache of its own. Every address wraps onto the
// image $ORVALIN_CACHED_IMAGE, the real storage, but the last $ORVALIN_CACHED_CACHE_BYTES bytes
// written are also kept in a cache, first in first out by write order, and a read is served from
// there where the cache holds the address. So what was written last reads back intact although
// the wrapped storage under it has been overwritten since; once evicted, the read gets the storage.
//
// The cache's content lies at its own address in $ORVALIN_CACHED_CACHE. $ORVALIN_CACHED_STAMPS
// holds the count of bytes written so far, then one stamp per sector: that count when the sector
// was last written, its own bytes included, or 0 when it never was. A sector is cached while
// fewer than the cache's bytes have been written since. nbdkit runs one request at a time.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t SectorBytes = 512;

// nbdkit's sh plugin reads these exit statuses.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Missing = 2;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        throw Failure(std::string("EINVAL ") + name + " is not set");
    }
    return value;
}

std::int64_t number(std::string_view text) {
    return std::stoll(std::string(text));
}

class File {
public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw Failure("EIO cannot open " + path + ": " + std::strerror(errno));
        }
    }
    ~File() { ::close(fd_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::int64_t size() const {
        struct stat info {};
        ::fstat(fd_, &info);
        return static_cast<std::int64_t>(info.st_size);
    }
    void read(void* data, std::int64_t bytes, std::int64_t offset) const {
        auto* at = static_cast<char*>(data);
        // The image is sparse; a read past what was ever written gives zeros.
        while (bytes > 0) {
            const ssize_t moved = ::pread(fd_, at, static_cast<std::size_t>(bytes), offset);
            if (moved < 0) {
                throw Failure(std::string("EIO read: ") + std::strerror(errno));
            }
            if (moved == 0) {
                std::memset(at, 0, static_cast<std::size_t>(bytes));
                return;
            }
            at += moved;
            offset += moved;
            bytes -= moved;
        }
    }
    void write(const void* data, std::int64_t bytes, std::int64_t offset) const {
        const auto* at = static_cast<const char*>(data);
        while (bytes > 0) {
            const ssize_t moved = ::pwrite(fd_, at, static_cast<std::size_t>(bytes), offset);
            if (moved <= 0) {
                throw Failure(std::string("EIO write: ") + std::strerror(errno));
            }
            at += moved;
            offset += moved;
            bytes -= moved;
        }
    }

private:
    int fd_;
};

void transfer(int fd, char* data, std::int64_t bytes, bool in) {
    while (bytes > 0) {
        const ssize_t moved = in ? ::read(fd, data, static_cast<std::size_t>(bytes))
                                 : ::write(fd, data, static_cast<std::size_t>(bytes));
        if (moved <= 0) {
            throw Failure("EIO the request's data was cut short");
        }
        data += moved;
        bytes -= moved;
    }
}

class CachedWrappingDisk {
public:
    CachedWrappingDisk()
        : storage_(environment("ORVALIN_CACHED_IMAGE")),
          cache_(environment("ORVALIN_CACHED_CACHE")),
          stamps_(environment("ORVALIN_CACHED_STAMPS")),
          cacheBytes_(number(environment("ORVALIN_CACHED_CACHE_BYTES"))),
          realBytes_(storage_.size()), claimedBytes_(cache_.size()) {}

    std::int64_t claimedBytes() const { return claimedBytes_; }

    void write(std::int64_t bytes, std::int64_t offset) const {
        checkRange(bytes, offset);
        std::vector<char> data(static_cast<std::size_t>(bytes));
        transfer(STDIN_FILENO, data.data(), bytes, true);
        std::int64_t written = 0;
        stamps_.read(&written, sizeof written, 0);
        std::vector<std::int64_t> stamps(static_cast<std::size_t>(bytes / SectorBytes));
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            stamps[i] = written + static_cast<std::int64_t>(i + 1) * SectorBytes;
        }
        cache_.write(data.data(), bytes, offset);
        onStorage(data.data(), bytes, offset, true);
        stamps_.write(stamps.data(), bytes / SectorBytes * 8, stampOffset(offset));
        written += bytes;
        stamps_.write(&written, sizeof written, 0);
    }

    void read(std::int64_t bytes, std::int64_t offset) const {
        checkRange(bytes, offset);
        std::vector<char> data(static_cast<std::size_t>(bytes));
        std::vector<std::int64_t> stamps(static_cast<std::size_t>(bytes / SectorBytes));
        stamps_.read(stamps.data(), bytes / SectorBytes * 8, stampOffset(offset));
        std::int64_t written = 0;
        stamps_.read(&written, sizeof written, 0);
        const auto cached = [&](std::size_t i) {
            return stamps[i] != 0 && written - stamps[i] < cacheBytes_;
        };
        // Runs of sectors that come from the same place, each read at once.
        for (std::size_t first = 0; first < stamps.size();) {
            std::size_t end = first + 1;
            while (end < stamps.size() && cached(end) == cached(first)) {
                ++end;
            }
            const std::int64_t from = static_cast<std::int64_t>(first) * SectorBytes;
            const std::int64_t length = static_cast<std::int64_t>(end - first) * SectorBytes;
            if (cached(first)) {
                cache_.read(data.data() + from, length, offset + from);
            } else {
                onStorage(data.data() + from, length, offset + from, false);
            }
            first = end;
        }
        transfer(STDOUT_FILENO, data.data(), bytes, false);
    }

private:
    void checkRange(std::int64_t bytes, std::int64_t offset) const {
        if (bytes % SectorBytes != 0 || offset % SectorBytes != 0 || offset < 0 ||
            offset + bytes > claimedBytes_) {
            throw Failure("EINVAL a request of whole sectors inside the disk is expected");
        }
    }

    static std::int64_t stampOffset(std::int64_t offset) { return 8 + offset / SectorBytes * 8; }

    // Moves data to or from the real storage where the addresses wrap, in pieces that do not
    // cross the storage's end.
    void onStorage(char* data, std::int64_t bytes, std::int64_t offset, bool write) const {
        while (bytes > 0) {
            const std::int64_t at = offset % realBytes_;
            const std::int64_t piece = std::min(bytes, realBytes_ - at);
            if (write) {
                storage_.write(data, piece, at);
            } else {
                storage_.read(data, piece, at);
            }
            data += piece;
            offset += piece;
            bytes -= piece;
        }
    }

    File storage_;
    File cache_;
    File stamps_;
    std::int64_t cacheBytes_;
    std::int64_t realBytes_;
    std::int64_t claimedBytes_;
};

int serve(int argc, char** argv) {
    const std::string_view method = argc > 1 ? argv[1] : "";
    if (method == "can_write" || method == "can_flush" || method == "flush") {
        return Done;
    }
    if (method == "get_size") {
        std::printf("%lld\n", static_cast<long long>(CachedWrappingDisk().claimedBytes()));
        return Done;
    }
    // pread and pwrite get the handle, the byte count and the offset.
    if ((method == "pread" || method == "pwrite") && argc > 4) {
        const CachedWrappingDisk disk;
        if (method == "pread") {
            disk.read(number(argv[3]), number(argv[4]));
        } else {
            disk.write(number(argv[3]), number(argv[4]));
        }
        return Done;
    }
    return Missing;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return serve(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return Failed;
    }
}
