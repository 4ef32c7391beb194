#pragma once

#include "engine/FileService.h"
#include "platform/windows/portable/SectorAlignedReader.h"
#include "platform/windows/portable/WholeFileFlushes.h"

#include <windows.h>

#include <string>

// A test file open on a Win32 handle, read and written at explicit offsets. Owns the handle: the
// destructor closes it when close() was not called. Reads from the medium go through a second,
// unbuffered handle on the same path, in whole sectors of sectorBytes.
class WindowsTestFile : public TestFile {
public:
    WindowsTestFile(HANDLE file, std::wstring path, std::size_t sectorBytes);
    ~WindowsTestFile() override;
    WindowsTestFile(const WindowsTestFile&) = delete;
    WindowsTestFile& operator=(const WindowsTestFile&) = delete;

    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override;
    int read(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    void startWriteback(std::int64_t offset, std::int64_t size) override;
    int waitWriteback(std::int64_t offset, std::int64_t size) override;
    int dropCache() override;
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override;
    int truncate(std::int64_t size) override;
    void close() override;

private:
    int flush();
    int readUnbuffered(std::int64_t offset, std::uint8_t* memory, std::size_t length,
                       std::size_t& got);

    HANDLE file_;
    std::wstring path_;
    HANDLE unbuffered_ = INVALID_HANDLE_VALUE;
    bool unbufferedRefused_ = false;
    SectorAlignedReader reader_;
    WholeFileFlushes flushes_;
};
