/*
 * Wraps each file the fake device creates so that every write first reports its block to the
 * device's onWrite hook and then goes on to the wrapped file. All other calls pass straight
 * through unchanged.
 */
#include "HookedDevice.h"

#include <utility>

namespace {

class HookedFile : public TestFile {
public:
    HookedFile(std::unique_ptr<TestFile> file, HookedDevice& device)
        : file_(std::move(file)), device_(device) {}

    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override {
        if (device_.onWrite) {
            // The block is the byte offset divided by 512, rounded down: offset 1536 gives block
            // 3, and offset 1600 also gives block 3.
            device_.onWrite(offset / 512);
        }
        return file_->write(offset, data, size);
    }
    int read(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        return file_->read(offset, data, size);
    }
    void startWriteback(std::int64_t offset, std::int64_t size) override {
        file_->startWriteback(offset, size);
    }
    int waitWriteback(std::int64_t offset, std::int64_t size) override {
        return file_->waitWriteback(offset, size);
    }
    int dropCache() override { return file_->dropCache(); }
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        return file_->readFromMedium(offset, data, size);
    }
    int truncate(std::int64_t size) override { return file_->truncate(size); }
    void close() override { file_->close(); }

private:
    std::unique_ptr<TestFile> file_;
    // Held by reference, so the device must outlive every file it hands out.
    HookedDevice& device_;
};

} // namespace

CreateResult HookedDevice::create(char driveLetter, const std::string& path) {
    CreateResult created = FakeDevice::create(driveLetter, path);
    // Only a file that was created is wrapped. A failed create's result is returned as it came.
    if (created.file) {
        created.file = std::make_unique<HookedFile>(std::move(created.file), *this);
    }
    return created;
}
