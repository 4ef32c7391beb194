#pragma once

#include "engine/FileService.h"

#include <string>

// A test file open on a POSIX file descriptor, read and written at explicit offsets. Owns the
// descriptor: the destructor closes it when close() was not called. cachedDevice names the block
// device under a volume whose daemon reads it through the system's cache (a FUSE file system on
// a block device), or is empty.
class PosixTestFile : public TestFile {
public:
    explicit PosixTestFile(int fd, std::string cachedDevice = {})
        : fd_(fd), cachedDevice_(std::move(cachedDevice)) {}
    ~PosixTestFile() override;
    PosixTestFile(const PosixTestFile&) = delete;
    PosixTestFile& operator=(const PosixTestFile&) = delete;

    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
    int read(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    void startWriteback(std::int64_t offset, std::int64_t size) override;
    int waitWriteback(std::int64_t offset, std::int64_t size) override;
    int dropCache() override;
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    int truncate(std::int64_t size) override;
    void close() override;

    // False when the block device's cache under a FUSE volume cannot be dropped by this process,
    // so that reads back may come from that cache.
    static bool deviceCacheDroppable(const std::string& cachedDevice);

private:
    int openDirect();
    int readDirect(std::int64_t offset, std::uint8_t* data, std::size_t size);
    int readSpan(std::int64_t start, std::int64_t end, std::int64_t offset, std::uint8_t* data,
                 std::size_t size, std::uint8_t* aligned);
    int readDropped(std::int64_t offset, std::uint8_t* data, std::size_t size);

    int fd_;
    std::string cachedDevice_;
    int directFd_ = -1; // -2 once the file system refused direct reads
};
