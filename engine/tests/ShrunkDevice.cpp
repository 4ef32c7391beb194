/*
 * A fake drive that claims more space than it really has. Files take sector addresses in order up
 * to the claimed size, and each address maps onto a smaller real medium. Past the medium's end, an
 * address either wraps around or, with Beyond::Limbo, stores nothing. ShrunkFile keeps a cache
 * beside its addresses and reads from that cache until dropCache or readFromMedium clears cached.
 * Only then do reads reach the medium, so data lost or overwritten by the shrinkage shows only
 * after the cache is dropped.
 */
#include "ShrunkDevice.h"

#include "engine/ResultCodes.h"
#include "engine/RunSettings.h"

#include <algorithm>
#include <cstring>

class ShrunkFile : public TestFile {
public:
    ShrunkFile(ShrunkDevice& device, std::shared_ptr<ShrunkDevice::File> file)
        : device_(device), file_(std::move(file)) {}

    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override {
        // A writeLimit that is not negative caps the bytes taken by each call, which produces
        // short writes on demand.
        if (device_.writeLimit >= 0) {
            size = std::min(size, static_cast<std::size_t>(device_.writeLimit));
        }
        std::size_t done = 0;
        // Works one whole block per step. A sector past the file's end takes the device's next
        // address, unless that address would pass the claimed size.
        for (; done < size; done += BlockBytes) {
            const auto sector = (static_cast<std::size_t>(offset) + done) / BlockBytes;
            if (sector >= file_->addresses.size()) {
                if (device_.nextAddress_ * BlockBytes >= device_.claimed_) {
                    break;
                }
                file_->addresses.push_back(device_.nextAddress_++);
                file_->cache.resize(file_->addresses.size() * BlockBytes);
            }
            std::memcpy(file_->cache.data() + sector * BlockBytes, data + done, BlockBytes);
            // Each block goes to the cache and, when its address maps to storage, to the medium as
            // well; a limbo address keeps only the cached copy.
            if (std::uint8_t* stored = device_.medium(file_->addresses[sector])) {
                std::memcpy(stored, data + done, BlockBytes);
            }
        }
        file_->cached = true;
        // If no block was written the device reports full; if some but not all were written, the
        // result is ShortWrite.
        if (done == 0 && size > 0) {
            return ResultCode::DiskFull;
        }
        return done < size ? ResultCode::ShortWrite : ResultCode::Success;
    }

    int read(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        for (std::size_t done = 0; done < size; done += BlockBytes) {
            const auto sector = (static_cast<std::size_t>(offset) + done) / BlockBytes;
            if (sector >= file_->addresses.size()) {
                return ResultCode::ShortRead;
            }
            // While cached, a file reads back its own last writes. After a drop it reads the
            // medium, where a wrapped address may hold another sector's later write and a limbo
            // address reads as zeros.
            const std::uint8_t* stored = file_->cached ? file_->cache.data() + sector * BlockBytes
                                                       : device_.medium(file_->addresses[sector]);
            if (stored != nullptr) {
                std::memcpy(data + done, stored, BlockBytes);
            } else {
                std::memset(data + done, 0, BlockBytes);
            }
        }
        return ResultCode::Success;
    }

    // The writeback calls do nothing, since each write has already reached the medium.
    void startWriteback(std::int64_t, std::int64_t) override {}
    int waitWriteback(std::int64_t, std::int64_t) override { return ResultCode::Success; }
    int dropCache() override {
        file_->cached = false;
        return ResultCode::Success;
    }
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        file_->cached = false;
        return read(offset, data, size);
    }
    // Only shrinks the file. The dropped addresses are not handed back, so DiskFree does not grow
    // again.
    int truncate(std::int64_t size) override {
        const auto sectors = static_cast<std::size_t>(size) / BlockBytes;
        if (sectors < file_->addresses.size()) {
            file_->addresses.resize(sectors);
            file_->cache.resize(sectors * BlockBytes);
        }
        return ResultCode::Success;
    }
    void close() override {}

private:
    ShrunkDevice& device_;
    std::shared_ptr<ShrunkDevice::File> file_;
};

ShrunkDevice::ShrunkDevice(std::int64_t claimedBytes, std::int64_t realBytes, Beyond beyond)
    : claimed_(claimedBytes), beyond_(beyond), medium_(static_cast<std::size_t>(realBytes)) {}

std::int64_t ShrunkDevice::DiskFree(int) {
    return claimed_ - nextAddress_ * BlockBytes;
}

std::string ShrunkDevice::rootPath(char driveLetter) {
    return std::string("/media/") + driveLetter + "/";
}

// A path that was already created fails with FileExists. The File stays in the device's map after
// its handle goes.
CreateResult ShrunkDevice::create(char, const std::string& path) {
    if (files_.contains(path)) {
        return {ResultCode::FileExists, nullptr};
    }
    auto file = std::make_shared<File>();
    files_[path] = file;
    return {ResultCode::Success, std::make_unique<ShrunkFile>(*this, file)};
}

// Where the sector at address is stored, or nullptr for a sector in limbo.
std::uint8_t* ShrunkDevice::medium(std::int64_t address) {
    const auto realSectors = static_cast<std::int64_t>(medium_.size()) / BlockBytes;
    if (address >= realSectors && beyond_ == Beyond::Limbo) {
        return nullptr;
    }
    // Addresses past the real size wrap around: with 100 real sectors, address 130 lands on sector
    // 30.
    return medium_.data() + static_cast<std::size_t>((address % realSectors) * BlockBytes);
}
