/*
 * Serves test files from memory for FakeDevice. Each file has a cache copy and a medium copy, and
 * the device's settings decide which copy answers and which faults apply. A write fills both
 * copies, except blocks the medium loses, and reads come from the cache until dropCache turns
 * cached off. After that, reads come from the medium, where failing blocks give an error. Faults
 * are looked up by operation and block through faultFor, which counts passes per block across all
 * files. Once the device is gone, every operation returns goneCode.
 */
#include "FakeDevice.h"

#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "engine/RunSettings.h"

#include <algorithm>
#include <cstring>

class FakeTestFile : public TestFile {
public:
    FakeTestFile(FakeDevice& device, std::shared_ptr<FakeDevice::File> file)
        : device_(device), file_(std::move(file)) {}

    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override {
        // The device goes at the first write at or beyond goneAtBlock. That write and everything
        // after it fail.
        if (device_.goneAtBlock >= 0 && !device_.gone &&
            offset / BlockBytes >= device_.goneAtBlock) {
            device_.gone = true;
            device_.wentAtBlock = offset / BlockBytes;
        }
        if (int code = goneCode()) {
            return code;
        }
        // An injected fault wins before the capacity check, so a faulted write neither grows the
        // file nor counts toward use.
        if (int code = device_.faultFor(FakeDevice::Op::Write, offset / BlockBytes, size)) {
            return code;
        }
        const auto end = static_cast<std::size_t>(offset) + size;
        const auto growth =
            static_cast<std::int64_t>(end > file_->cache.size() ? end - file_->cache.size() : 0);
        // Only bytes beyond the file's current end count toward capacity, so rewriting existing
        // blocks never gives DiskFull.
        if (growth > 0 && device_.used() + growth > device_.capacity) {
            return ResultCode::DiskFull;
        }
        grow(file_->cache, end);
        grow(file_->medium, end);
        std::memcpy(file_->cache.data() + offset, data, size);
        // Each block is copied to the medium one at a time, so a lost block keeps its old medium
        // bytes (zeros if new) while the cache holds the new data.
        for (std::size_t at = 0; at < size; at += BlockBytes) {
            const std::int64_t block = (offset + static_cast<std::int64_t>(at)) / BlockBytes;
            if (!device_.mediumLosesWrites.contains(block)) {
                std::memcpy(file_->medium.data() + offset + static_cast<std::int64_t>(at),
                            data + at, std::min<std::size_t>(BlockBytes, size - at));
            }
        }
        // A write after a drop makes reads come from the cache again.
        file_->cached = true;
        return ResultCode::Success;
    }

    int read(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        if (!file_->cached && device_.onReadAfterDrop) {
            device_.onReadAfterDrop();
        }
        if (int code = goneCode()) {
            return code;
        }
        if (int code = device_.faultFor(FakeDevice::Op::Read, offset / BlockBytes, size)) {
            return code;
        }
        // The cache answers until dropCache runs; after that, the medium does.
        const auto& source = file_->cached ? file_->cache : file_->medium;
        if (!file_->cached && device_.onMedium) {
            device_.onMedium(FakeDevice::Medium::Read, file_->base + offset,
                             static_cast<std::int64_t>(size));
        }
        // A failing medium block fails the whole read, but only once the file has been dropped
        // from the cache.
        if (!file_->cached) {
            for (std::size_t at = 0; at < size; at += BlockBytes) {
                if (device_.mediumReadFails.contains((offset + static_cast<std::int64_t>(at)) /
                                                     BlockBytes)) {
                    return ResultCode::DeviceIoError;
                }
            }
        }
        const auto start = static_cast<std::size_t>(offset);
        const std::size_t available = start < source.size() ? source.size() - start : 0;
        // A read past the file's end copies what exists and reports ShortRead: 1024 bytes asked at
        // an offset 512 bytes before the end copy 512.
        const std::size_t count = std::min(size, available);
        std::memcpy(data, source.data() + start, count);
        // Garbling applies only to cached reads and flips the lowest bit of each listed block's
        // first byte.
        if (file_->cached) {
            for (std::size_t at = 0; at < count; at += BlockBytes) {
                if (device_.cacheGarbles.contains((offset + static_cast<std::int64_t>(at)) /
                                                  BlockBytes)) {
                    data[at] ^= 0x01;
                }
            }
        }
        return count < size ? ResultCode::ShortRead : ResultCode::Success;
    }

    void startWriteback(std::int64_t offset, std::int64_t size) override {
        if (device_.onStartWriteback) {
            device_.onStartWriteback();
        }
        // The position is shifted by base, so events place bytes as if files lay one after another
        // on the device.
        if (device_.onMedium && size > 0) {
            device_.onMedium(FakeDevice::Medium::WritebackStarted, file_->base + offset, size);
        }
    }

    int waitWriteback(std::int64_t offset, std::int64_t size) override {
        if (int code = goneCode()) {
            return code;
        }
        if (device_.onMedium) {
            device_.onMedium(FakeDevice::Medium::WritebackWaited, file_->base + offset, size);
        }
        // Every wait gives the same writebackCode, 0 unless a test sets it.
        return device_.writebackCode;
    }

    int dropCache() override {
        if (device_.onDropCache) {
            device_.onDropCache();
        }
        // The drop takes effect even when the device is gone or dropCacheCode fails it.
        file_->cached = false;
        if (int code = goneCode()) {
            return code;
        }
        return device_.dropCacheCode;
    }

    // Always reads the medium copy, whatever cached says, and records the first block of each
    // reread.
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        if (int code = goneCode()) {
            return code;
        }
        device_.mediumRereads.push_back(offset / BlockBytes);
        for (std::size_t at = 0; at < size; at += BlockBytes) {
            if (device_.mediumReadFails.contains((offset + static_cast<std::int64_t>(at)) /
                                                 BlockBytes)) {
                return ResultCode::DeviceIoError;
            }
        }
        const auto start = static_cast<std::size_t>(offset);
        const std::size_t available =
            start < file_->medium.size() ? file_->medium.size() - start : 0;
        const std::size_t count = std::min(size, available);
        std::memcpy(data, file_->medium.data() + start, count);
        return count < size ? ResultCode::ShortRead : ResultCode::Success;
    }

    int truncate(std::int64_t size) override {
        if (int code = goneCode()) {
            return code;
        }
        if (device_.truncateCode != 0) {
            return device_.truncateCode;
        }
        // Both copies are cut or padded with zeros to the same size, so used() follows the new
        // size.
        file_->cache.resize(static_cast<std::size_t>(size));
        file_->medium.resize(static_cast<std::size_t>(size));
        return ResultCode::Success;
    }

    void close() override {
        // Throws instead of returning a code, so every close fails the same way.
        if (device_.closeCode != 0) {
            throw IoException(device_.closeCode);
        }
    }

private:
    // Counts each operation tried after the device went, and returns goneCode for it.
    int goneCode() {
        if (!device_.gone) {
            return ResultCode::Success;
        }
        ++device_.operationsWhileGone;
        return device_.goneCode;
    }

    static void grow(std::vector<std::uint8_t>& bytes, std::size_t size) {
        if (bytes.size() < size) {
            bytes.resize(size, 0);
        }
    }

    FakeDevice& device_;
    std::shared_ptr<FakeDevice::File> file_;
};

std::int64_t FakeDevice::DiskFree(int) {
    const std::int64_t writable = writableBytes(0);
    // An overridden free size is returned as it is; a computed one is less keptForRoot, never
    // below 0. Gone gives -1 either way.
    return freeOverride != -2 || writable < 0 ? writable
                                              : std::max<std::int64_t>(0, writable - keptForRoot);
}

std::int64_t FakeDevice::writableBytes(int) {
    if (gone) {
        return -1;
    }
    // freeOverride can claim more room than capacity, so writes then meet DiskFull from write
    // instead.
    return freeOverride != -2 ? freeOverride : capacity - used();
}

std::int64_t FakeDevice::DiskSize(int) {
    return capacity;
}

std::string FakeDevice::rootPath(char driveLetter) {
    return std::string("/media/") + driveLetter + "/";
}

CreateResult FakeDevice::create(char driveLetter, const std::string& path) {
    if (createCode != 0) {
        return {createCode, nullptr};
    }
    if (files.contains(path)) {
        return {ResultCode::FileExists, nullptr};
    }
    createdOnDrives.push_back(driveLetter);
    auto file = std::make_shared<File>();
    // base is the bytes in use at creation, so a file's events start where earlier files' bytes
    // end.
    file->base = used();
    files[path] = file;
    return {ResultCode::Success, std::make_unique<FakeTestFile>(*this, file)};
}

bool FakeDevice::driveWritable(char) {
    return !gone;
}

// Use is the sum of the cache sizes, so lost medium writes never free space.
std::int64_t FakeDevice::used() const {
    std::int64_t total = 0;
    for (const auto& [name, file] : files) {
        total += static_cast<std::int64_t>(file->cache.size());
    }
    return total;
}

std::vector<std::string> FakeDevice::names() const {
    std::vector<std::string> result;
    for (const auto& [name, file] : files) {
        result.push_back(name);
    }
    return result;
}

// An operation over several blocks fails as a whole at the first fault due on any of them, and
// then counts for none, as if it never reached the medium.
int FakeDevice::faultFor(Op op, std::int64_t first, std::size_t size) {
    // end rounds up: 1536 bytes from block 10 cover blocks 10 to 12.
    const auto end = first + static_cast<std::int64_t>((size + BlockBytes - 1) / BlockBytes);
    for (std::int64_t block = first; block < end; ++block) {
        const int seen = opCounts_[{static_cast<int>(op), block}];
        for (const Fault& fault : faults) {
            if (fault.op == op && fault.block == block && fault.pass == seen) {
                // A faulting single-block operation uses up its pass; a faulting multi-block one
                // counts no pass on any block. Retried whole, it faults again, but retried block
                // by block it faults once and then passes. With pass 1 at block 512, the first
                // write succeeds and the second fails.
                if (end - first == 1) {
                    ++opCounts_[{static_cast<int>(op), block}];
                }
                return fault.code;
            }
        }
    }
    // On success, every block covered gets one more pass.
    for (std::int64_t block = first; block < end; ++block) {
        ++opCounts_[{static_cast<int>(op), block}];
    }
    return ResultCode::Success;
}
