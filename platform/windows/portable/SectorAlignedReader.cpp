/*
 * Reads arbitrary byte ranges through a callback that takes only sector-aligned requests, widening
 * each request to whole sectors in one reusable buffer and copying out the part asked for. When
 * the callback refuses the alignment, the sector size is doubled and the read retried, and the
 * larger size is kept for later reads.
 */
#include "SectorAlignedReader.h"

#include "engine/ResultCodes.h"

#include <algorithm>
#include <cstring>

// A reported size below 512 or above 4096 is pulled into that range.
SectorAlignedReader::SectorAlignedReader(std::size_t sectorBytes, SectorRead read)
    : sectorBytes_(std::clamp<std::size_t>(sectorBytes, 512, LargestSector)),
      read_(std::move(read)) {}

int SectorAlignedReader::read(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    while (true) {
        const int code = readAligned(offset, data, size);
        // Stops on any other result, or once 4096 has been tried; starting from 512 that is at
        // most three retries.
        if (code != InvalidParameter || sectorBytes_ >= LargestSector) {
            return code;
        }
        sectorBytes_ *= 2;
    }
}

int SectorAlignedReader::readAligned(std::int64_t offset, std::uint8_t* data, std::size_t size) {
    const auto sector = static_cast<std::int64_t>(sectorBytes_);
    // E.g. offset 1000 and size 100 with 512-byte sectors read [512, 1536), a length of 1024, and
    // skip 488 bytes.
    const std::int64_t start = offset / sector * sector;
    const std::int64_t end =
        (offset + static_cast<std::int64_t>(size) + sector - 1) / sector * sector;
    const auto length = static_cast<std::size_t>(end - start);
    std::uint8_t* memory = memoryFor(length);
    std::size_t got = 0;
    if (const int code = read_(start, memory, length, got); code != ResultCode::Success) {
        return code;
    }
    const auto skip = static_cast<std::size_t>(offset - start);
    // got may stop short at the file's end, even before skip; only the bytes that arrived past
    // skip are copied.
    const std::size_t available = got > skip ? got - skip : 0;
    std::memcpy(data, memory + skip, std::min(size, available));
    return available >= size ? ResultCode::Success : ResultCode::ShortRead;
}

// Aligned to the largest sector, so that a sector size raised later still fits.
std::uint8_t* SectorAlignedReader::memoryFor(std::size_t length) {
    // The buffer only grows, so a read no longer than an earlier one reuses it.
    if (length > memoryBytes_) {
        memory_.reset(
            static_cast<std::uint8_t*>(::operator new[](length, std::align_val_t{LargestSector})));
        memoryBytes_ = length;
    }
    return memory_.get();
}
