#include "platform/windows/portable/WholeFileFlushes.h"

#include "engine/ResultCodes.h"
#include "engine/WritebackPacer.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A test file on a system that can only flush a whole file, counting its flushes and the most
// data it ever held unwritten.
class WholeFlushFile : public TestFile {
public:
    int write(std::int64_t offset, const std::uint8_t*, std::size_t size) override {
        end_ = std::max(end_, offset + static_cast<std::int64_t>(size));
        flushes_.written(end_);
        mostUnwritten = std::max(mostUnwritten, end_ - onMedium_);
        return ResultCode::Success;
    }
    int read(std::int64_t, std::uint8_t*, std::size_t) override { return ResultCode::Success; }
    void startWriteback(std::int64_t, std::int64_t) override {}
    int waitWriteback(std::int64_t offset, std::int64_t size) override {
        return flushes_.waitFor(offset, size, [this] { return flush(); });
    }
    int dropCache() override {
        return flushes_.flushAll([this] { return flush(); });
    }
    int readFromMedium(std::int64_t, std::uint8_t*, std::size_t) override {
        return ResultCode::Success;
    }
    int truncate(std::int64_t size) override {
        flushes_.truncated(size);
        return ResultCode::Success;
    }
    void close() override {}

    int flushCount = 0;
    std::int64_t mostUnwritten = 0;
    int failingFlushes = 0;

private:
    int flush() {
        ++flushCount;
        if (failingFlushes > 0) {
            --failingFlushes;
            return ResultCode::DeviceIoError;
        }
        onMedium_ = end_;
        return ResultCode::Success;
    }

    WholeFileFlushes flushes_;
    std::int64_t end_ = 0;
    std::int64_t onMedium_ = 0;
};

constexpr std::int64_t Chunk = 64 * 1024;

void writePaced(WholeFlushFile& file, WritebackPacer& pacer, std::int64_t bytes) {
    for (std::int64_t end = Chunk; end <= bytes; end += Chunk) {
        file.write(end - Chunk, nullptr, Chunk);
        ASSERT_EQ(pacer.written(end), ResultCode::Success);
    }
}

// The pacer waits for every 256 KiB step; a flush for each would flush sixteen times as often as
// needed, and none would let the cache fill with the whole file.
TEST(WholeFileFlushes, PacedWritesFlushAboutOncePerLagAndKeepLittleUnwritten) {
    constexpr std::int64_t Total = 64 * 1024 * 1024;
    WholeFlushFile file;
    WritebackPacer pacer(file);

    writePaced(file, pacer, Total);

    EXPECT_LE(file.flushCount, Total / WritebackPacer::Lag + 1);
    EXPECT_GE(file.flushCount, Total / WritebackPacer::Lag / 2);
    EXPECT_LE(file.mostUnwritten, 2 * WritebackPacer::Lag + WritebackPacer::Step);
}

// A failed flush vouches for nothing: the next wait flushes again.
TEST(WholeFileFlushes, AFailedFlushIsTriedAgainByTheNextWait) {
    WholeFlushFile file;
    file.write(0, nullptr, 1024 * 1024);
    file.failingFlushes = 1;

    EXPECT_EQ(file.waitWriteback(0, 256 * 1024), ResultCode::DeviceIoError);
    EXPECT_EQ(file.waitWriteback(256 * 1024, 256 * 1024), ResultCode::Success);
    EXPECT_EQ(file.waitWriteback(512 * 1024, 256 * 1024), ResultCode::Success);
    EXPECT_EQ(file.flushCount, 2);
}

} // namespace
