#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

// Reads ranges of a file through a handle that takes only whole sectors, as Windows' unbuffered
// handles do: each request goes out as the whole sectors holding it, into memory aligned to the
// sector, and the bytes asked for are copied out. The file's last partial sector is read as a
// whole sector; the system gives the bytes up to the file's end there.
class SectorAlignedReader {
public:
    // How Windows refuses an unbuffered read whose offset, length or memory is not aligned.
    static constexpr int InvalidParameter = 87; // ERROR_INVALID_PARAMETER
    static constexpr std::size_t LargestSector = 4096;

    // Reads length bytes at offset into memory; a result code, and the bytes that arrived
    // (fewer only at the file's end).
    using SectorRead = std::function<int(std::int64_t offset, std::uint8_t* memory,
                                         std::size_t length, std::size_t& got)>;

    // sectorBytes is what the volume reports, a power of two.
    SectorAlignedReader(std::size_t sectorBytes, SectorRead read);

    // Reads size bytes at offset; ShortRead when the file ends before them. A sector size the
    // handle refuses (the volume reported too small a one) is doubled up to 4 KiB and kept.
    int read(std::int64_t offset, std::uint8_t* data, std::size_t size);

    std::size_t sectorBytes() const { return sectorBytes_; }

private:
    struct AlignedDelete {
        std::size_t alignment;
        void operator()(std::uint8_t* memory) const {
            ::operator delete[](memory, std::align_val_t{alignment});
        }
    };
    using Memory = std::unique_ptr<std::uint8_t[], AlignedDelete>;

    int readAligned(std::int64_t offset, std::uint8_t* data, std::size_t size);
    std::uint8_t* memoryFor(std::size_t length);

    std::size_t sectorBytes_;
    SectorRead read_;
    Memory memory_{nullptr, AlignedDelete{LargestSector}};
    std::size_t memoryBytes_ = 0;
};
