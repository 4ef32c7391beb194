/*
 * Fingerprints a file with its path, size, last-write time and a hash of sampled blocks. The file
 * is read through an unbuffered handle. Every read goes through a SectorAlignedReader, which calls
 * readAt with a positioned read. The fingerprint exists only when the file information and the
 * block hash are both obtained.
 */
#include "platform/FileFingerprints.h"

#include "Wide.h"
#include "platform/windows/portable/SectorAlignedReader.h"

#include <windows.h>

namespace {

std::int64_t fromParts(DWORD high, DWORD low) {
    // Joins two 32-bit halves into one value: high 1 and low 0 give 4294967296.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32U) | low);
}

// Reads at offset through the unbuffered handle, as SectorAlignedReader asks.
int readAt(HANDLE file, std::int64_t offset, std::uint8_t* memory, std::size_t length,
           std::size_t& got) {
    OVERLAPPED position{};
    // Splits the offset across the OVERLAPPED fields: 0x140000000 (5 GiB) becomes Offset
    // 0x40000000 and OffsetHigh 1.
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
    DWORD read = 0;
    const BOOL done = ReadFile(file, memory, static_cast<DWORD>(length), &read, &position);
    got = read;
    // Reaching end of file counts as success, and got holds however many bytes were read. Any
    // other failure returns its Win32 code.
    return done || GetLastError() == ERROR_HANDLE_EOF ? 0 : static_cast<int>(GetLastError());
}

} // namespace

// Unbuffered, so that the blocks come from the medium and not from the system's cache.
std::optional<FileFingerprint> fingerprintOf(const std::string& path) {
    const HANDLE file =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_NO_BUFFERING, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<FileFingerprint> print;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information)) {
        const std::int64_t size = fromParts(information.nFileSizeHigh, information.nFileSizeLow);
        SectorAlignedReader reader(
            SectorAlignedReader::LargestSector,
            [file](std::int64_t offset, std::uint8_t* memory, std::size_t length,
                   std::size_t& got) { return readAt(file, offset, memory, length, got); });
        const std::optional<std::uint64_t> blocks = sampledBlocksHash(
            size, [&reader, size](std::int64_t offset, std::uint8_t* data, std::int64_t bytes) {
                // The request is clamped to what is left of the file: with size 10000, offset 8192
                // and 4096 bytes asked, 1808 are read. A read that fails returns -1.
                const std::int64_t wanted = std::min(bytes, size - offset);
                return reader.read(offset, data, static_cast<std::size_t>(wanted)) == 0
                           ? wanted
                           : std::int64_t{-1};
            });
        if (blocks) {
            const FILETIME written = information.ftLastWriteTime;
            // FILETIME counts 100-nanosecond ticks, so multiplying by 100 gives nanoseconds.
            print = FileFingerprint{path, size,
                                    fromParts(written.dwHighDateTime, written.dwLowDateTime) * 100,
                                    *blocks};
        }
    }
    // Closed on every path that got a handle, including when the file information could not be
    // read and print stays empty.
    CloseHandle(file);
    return print;
}
