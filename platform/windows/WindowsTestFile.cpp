#include "WindowsTestFile.h"

#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "platform/windows/portable/Win32Errors.h"

namespace {

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
    return position;
}

int lastResultCode() {
    return resultCodeFromWin32Error(GetLastError());
}

// One ReadFile of a synchronous handle at offset; the bytes that arrived in got.
int readOnce(HANDLE handle, std::int64_t offset, std::uint8_t* data, std::size_t size,
             std::size_t& got) {
    OVERLAPPED position = at(offset);
    DWORD read = 0;
    const BOOL done = ReadFile(handle, data, static_cast<DWORD>(size), &read, &position);
    got = read;
    if (!done && GetLastError() != ERROR_HANDLE_EOF) {
        return lastResultCode();
    }
    return ResultCode::Success;
}

} // namespace

WindowsTestFile::WindowsTestFile(HANDLE file, std::wstring path, std::size_t sectorBytes)
    : file_(file), path_(std::move(path)),
      reader_(sectorBytes,
              [this](std::int64_t offset, std::uint8_t* memory, std::size_t length,
                     std::size_t& got) { return readUnbuffered(offset, memory, length, got); }) {}

WindowsTestFile::~WindowsTestFile() {
    if (unbuffered_ != INVALID_HANDLE_VALUE) {
        CloseHandle(unbuffered_);
    }
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
}

// A short count is reported as it is, not completed: completing it could meet a full volume and
// end the run quietly with part of a block in the file.
int WindowsTestFile::write(std::int64_t offset, const std::uint8_t* data, std::size_t size) {
    OVERLAPPED position = at(offset);
    DWORD written = 0;
    if (!WriteFile(file_, data, static_cast<DWORD>(size), &written, &position)) {
        return lastResultCode();
    }
    flushes_.written(offset + static_cast<std::int64_t>(written));
    return written == size ? ResultCode::Success : ResultCode::ShortWrite;
}

int WindowsTestFile::read(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        const std::int64_t from = offset + static_cast<std::int64_t>(done);
        if (const int code = readOnce(file_, from, data + done, size - done, got); code != 0) {
            return code;
        }
        if (got == 0) {
            return ResultCode::ShortRead;
        }
        done += got;
    }
    return ResultCode::Success;
}

// Windows has no way to start the writeback of a range alone; the wait flushes instead.
void WindowsTestFile::startWriteback(std::int64_t, std::int64_t) {}

// FlushFileBuffers puts the whole file on the medium.
int WindowsTestFile::waitWriteback(std::int64_t offset, std::int64_t size) {
    return flushes_.waitFor(offset, size, [this] { return flush(); });
}

int WindowsTestFile::flush() {
    return FlushFileBuffers(file_) ? ResultCode::Success : lastResultCode();
}

// Windows keeps no dirty pages that a noncached read could miss: the read-back's unbuffered
// handle reads the medium, after the flush put everything there.
int WindowsTestFile::dropCache() {
    return flushes_.flushAll([this] { return flush(); });
}

int WindowsTestFile::readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    if (unbuffered_ == INVALID_HANDLE_VALUE && !unbufferedRefused_) {
        unbuffered_ = CreateFileW(
            path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS, nullptr);
        unbufferedRefused_ = unbuffered_ == INVALID_HANDLE_VALUE;
    }
    // A file system that refuses unbuffered handles is read through the cache, after the flush.
    if (unbufferedRefused_) {
        return read(offset, data, size);
    }
    return reader_.read(offset, data, size);
}

int WindowsTestFile::readUnbuffered(std::int64_t offset, std::uint8_t* memory, std::size_t length,
                                    std::size_t& got) {
    return readOnce(unbuffered_, offset, memory, length, got);
}

int WindowsTestFile::truncate(std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end)) {
        return lastResultCode();
    }
    flushes_.truncated(size);
    return ResultCode::Success;
}

void WindowsTestFile::close() {
    if (unbuffered_ != INVALID_HANDLE_VALUE) {
        CloseHandle(unbuffered_);
        unbuffered_ = INVALID_HANDLE_VALUE;
    }
    if (file_ == INVALID_HANDLE_VALUE) {
        return;
    }
    const BOOL closed = CloseHandle(file_);
    const int code = closed ? ResultCode::Success : lastResultCode();
    file_ = INVALID_HANDLE_VALUE;
    if (!closed) {
        throw IoException(code);
    }
}
