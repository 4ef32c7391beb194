#include "platform/windows/portable/SectorAlignedReader.h"

#include "engine/ResultCodes.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

// A file behind an unbuffered handle as Windows has it: a read whose offset, length or memory is
// not a whole number of the device's sectors fails with ERROR_INVALID_PARAMETER, and a read past
// the file's end gives the bytes up to it. Wine accepts any read, so only this proves the rules.
class UnbufferedFile {
public:
    UnbufferedFile(std::size_t fileBytes, std::size_t deviceSector) : sector_(deviceSector) {
        content_.resize(fileBytes);
        std::iota(content_.begin(), content_.end(), std::uint8_t{7});
    }

    SectorAlignedReader::SectorRead handle() {
        return [this](std::int64_t offset, std::uint8_t* memory, std::size_t length,
                      std::size_t& got) {
            got = 0;
            const auto address = reinterpret_cast<std::uintptr_t>(memory);
            if (offset % static_cast<std::int64_t>(sector_) != 0 || length % sector_ != 0 ||
                address % sector_ != 0) {
                ++refused;
                return SectorAlignedReader::InvalidParameter;
            }
            reads.push_back({offset, length});
            const auto from = static_cast<std::size_t>(offset);
            got = from < content_.size() ? std::min(length, content_.size() - from) : 0;
            std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(from), got, memory);
            return failing ? ResultCode::DeviceIoError : ResultCode::Success;
        };
    }

    std::vector<std::uint8_t> bytes(std::size_t offset, std::size_t size) const {
        return {content_.begin() + static_cast<std::ptrdiff_t>(offset),
                content_.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }

    struct Read {
        std::int64_t offset;
        std::size_t length;
        bool operator==(const Read&) const = default;
    };
    std::vector<Read> reads;
    int refused = 0;
    bool failing = false;

private:
    std::size_t sector_;
    std::vector<std::uint8_t> content_;
};

struct RangeCase {
    const char* what;
    std::size_t fileBytes;
    std::int64_t offset;
    std::size_t size;
    UnbufferedFile::Read sent; // what goes to the handle, with 4 KiB sectors
    int code;
};

class SectorAlignedReaderRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(SectorAlignedReaderRanges, ReadsWholeSectorsAndGivesTheBytesAsked) {
    const RangeCase& range = GetParam();
    UnbufferedFile file(range.fileBytes, 4096);
    SectorAlignedReader reader(4096, file.handle());
    std::vector<std::uint8_t> data(range.size, 0xEE);

    EXPECT_EQ(reader.read(range.offset, data.data(), data.size()), range.code);

    EXPECT_EQ(file.refused, 0);
    ASSERT_EQ(file.reads.size(), 1U);
    EXPECT_EQ(file.reads.front(), range.sent);
    if (range.code == ResultCode::Success) {
        EXPECT_EQ(data, file.bytes(static_cast<std::size_t>(range.offset), range.size));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SectorAlignedReaderRanges,
    testing::Values(
        RangeCase{"whole sectors", 65536, 8192, 8192, {8192, 8192}, ResultCode::Success},
        RangeCase{"one block inside a sector", 65536, 4608, 512, {4096, 4096}, ResultCode::Success},
        RangeCase{"blocks across two sectors", 65536, 3584, 1024, {0, 8192}, ResultCode::Success},
        // The file's last partial sector: asked as a whole sector, it gives what the file holds.
        RangeCase{
            "the file's last partial sector", 10240, 8192, 2048, {8192, 4096}, ResultCode::Success},
        RangeCase{"a block in the last partial sector",
                  9728,
                  9216,
                  512,
                  {8192, 4096},
                  ResultCode::Success},
        RangeCase{"past the file's end", 9728, 9216, 1024, {8192, 4096}, ResultCode::ShortRead}),
    [](const testing::TestParamInfo<RangeCase>& param) {
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::erase(name, '\'');
        return name;
    });

// A volume that reports 512-byte sectors on a device that takes only 4 KiB (some USB bridges):
// the reader must not fail every read of the run with error 87.
TEST(SectorAlignedReader, TakesTheLargerSectorTheHandleAsksFor) {
    UnbufferedFile file(65536, 4096);
    SectorAlignedReader reader(512, file.handle());
    std::vector<std::uint8_t> data(512);

    ASSERT_EQ(reader.read(5120, data.data(), data.size()), ResultCode::Success);
    EXPECT_EQ(data, file.bytes(5120, 512));
    EXPECT_EQ(reader.sectorBytes(), 4096U);

    const int refusedBefore = file.refused;
    ASSERT_EQ(reader.read(1024, data.data(), data.size()), ResultCode::Success);
    EXPECT_EQ(file.refused, refusedBefore) << "the larger sector is kept";
    EXPECT_EQ(data, file.bytes(1024, 512));
}

// A bad sector re-read block by block: each 512-byte block goes out as its whole sector, and the
// handle's failure is the block's.
TEST(SectorAlignedReader, AFailingSectorFailsTheBlockReadInIt) {
    UnbufferedFile file(65536, 4096);
    SectorAlignedReader reader(4096, file.handle());
    std::vector<std::uint8_t> data(512);
    file.failing = true;

    EXPECT_EQ(reader.read(4608, data.data(), data.size()), ResultCode::DeviceIoError);
    EXPECT_EQ(file.reads, (std::vector<UnbufferedFile::Read>{{4096, 4096}}));
}

TEST(SectorAlignedReader, GivesUpWhenEvenFourKibibyteSectorsAreRefused) {
    UnbufferedFile file(65536, 8192);
    SectorAlignedReader reader(512, file.handle());
    std::vector<std::uint8_t> data(512);

    EXPECT_EQ(reader.read(0, data.data(), data.size()), SectorAlignedReader::InvalidParameter);
    EXPECT_TRUE(file.reads.empty());
}

} // namespace
