#include "platform/MappedSampleSpace.h"

#include "engine/ResultCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr auto Page = static_cast<std::int64_t>(SampleBytes);

// A file in memory that tells what was read back from the medium and whether its cache was
// dropped.
class MemoryFile : public TestFile {
public:
    explicit MemoryFile(std::int64_t size) : bytes(static_cast<std::size_t>(size)) {}
    int write(std::int64_t offset, const std::uint8_t* data, std::size_t size) override {
        if (offset + static_cast<std::int64_t>(size) > static_cast<std::int64_t>(bytes.size())) {
            return ResultCode::ShortWrite;
        }
        std::memcpy(bytes.data() + offset, data, size);
        written += static_cast<std::int64_t>(size);
        return ResultCode::Success;
    }
    int read(std::int64_t, std::uint8_t*, std::size_t) override { return ResultCode::ShortRead; }
    void startWriteback(std::int64_t, std::int64_t) override {}
    int waitWriteback(std::int64_t, std::int64_t) override { return ResultCode::Success; }
    int dropCache() override {
        ++drops;
        return ResultCode::Success;
    }
    int readFromMedium(std::int64_t offset, std::uint8_t* data, std::size_t size) override {
        std::memcpy(data, bytes.data() + offset, size);
        return ResultCode::Success;
    }
    int truncate(std::int64_t) override { return ResultCode::Success; }
    void close() override {}

    std::vector<std::uint8_t> bytes;
    std::int64_t written = 0;
    int drops = 0;
};

struct Made {
    std::unique_ptr<MappedSampleSpace> space;
    std::vector<MemoryFile*> files;
};

// Two files of 4 pages each, laid on the volume interleaved and out of file order: file 1's
// pages 0-1 at 100-101, file 0's pages 0-3 at 200-203, file 1's pages 2-3 at 300-301 (in pages).
Made interleaved(std::int64_t pushBytes) {
    Made made;
    std::vector<std::unique_ptr<TestFile>> files;
    for (int i = 0; i < 2; ++i) {
        auto file = std::make_unique<MemoryFile>(4 * Page);
        made.files.push_back(file.get());
        files.push_back(std::move(file));
    }
    std::vector<MappedSampleSpace::Part> parts{{0, {0, 200 * Page, 4 * Page}},
                                               {1, {2 * Page, 300 * Page, 2 * Page}},
                                               {1, {0, 100 * Page, 2 * Page}}};
    made.space = MappedSampleSpace::make(std::move(files), std::move(parts), pushBytes, 7);
    return made;
}

std::vector<std::uint8_t> sample(std::uint8_t value) {
    return std::vector<std::uint8_t>(SampleBytes, value);
}

// A sample placed at a volume offset lands in the file and at the offset that the volume offset
// belongs to, and is read back from there.
TEST(MappedSampleSpaceTest, ASampleGoesToTheFileThatHoldsItsVolumeOffset) {
    Made made = interleaved(0);
    ASSERT_TRUE(made.space);
    EXPECT_EQ(made.space->firstPosition(), 100 * Page);
    EXPECT_EQ(made.space->endPosition(), 302 * Page);
    struct Case {
        std::int64_t asked;
        std::int64_t placed;
        std::size_t file;
        std::int64_t offset;
    };
    const std::vector<Case> cases{
        {100 * Page, 100 * Page, 1, 0},
        {202 * Page, 202 * Page, 0, 2 * Page},
        {150 * Page, 200 * Page, 0, 0}, // between extents: the next one
        {301 * Page, 301 * Page, 1, 3 * Page},
        {100 * Page + 1, 101 * Page, 1, Page}, // within a page: the next whole page
    };
    std::uint8_t value = 1;
    for (const Case& c : cases) {
        const std::optional<std::int64_t> place = made.space->placeFor(c.asked);
        ASSERT_EQ(place, c.placed) << c.asked;
        const std::vector<std::uint8_t> data = sample(value);
        ASSERT_EQ(made.space->writeSample(*place, data.data()), ResultCode::Success);
        EXPECT_EQ(made.files[c.file]->bytes[static_cast<std::size_t>(c.offset)], value) << c.asked;
        std::vector<std::uint8_t> back(SampleBytes);
        ASSERT_EQ(made.space->readSample(*place, back.data()), ResultCode::Success);
        EXPECT_EQ(back, data) << c.asked;
        ++value;
    }
    EXPECT_EQ(made.space->placeFor(302 * Page), std::nullopt);
}

// An extent whose start is not on a page of its file gives its first whole page.
TEST(MappedSampleSpaceTest, ASampleTakesAWholePageOfItsFile) {
    std::vector<std::unique_ptr<TestFile>> files;
    files.push_back(std::make_unique<MemoryFile>(4 * Page));
    const std::int64_t cluster = 512;
    std::vector<MappedSampleSpace::Part> parts{{0, {cluster, 50 * Page, 2 * Page}}};
    auto space = MappedSampleSpace::make(std::move(files), std::move(parts), 0, 7);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->placeFor(50 * Page), 50 * Page + Page - cluster);
}

// The push takes the lowest volume offsets, and the samples only what lies above it; pushing
// writes it into its files and drops the cache of every file written.
TEST(MappedSampleSpaceTest, ThePushTakesTheLowestPlacesAndPushingWritesIt) {
    Made made = interleaved(3 * Page);
    ASSERT_TRUE(made.space);
    EXPECT_EQ(made.space->pushBytes(), 3 * Page);
    EXPECT_EQ(made.space->firstPosition(), 201 * Page);
    EXPECT_EQ(made.space->placeFor(100 * Page), 201 * Page);
    ASSERT_EQ(made.space->push(0, 3 * Page), ResultCode::Success);
    EXPECT_EQ(made.files[1]->written, 2 * Page);
    EXPECT_EQ(made.files[0]->written, Page);
    EXPECT_EQ(made.files[0]->drops, 1);
    EXPECT_EQ(made.files[1]->drops, 1);
    // The push's own content, not zeros, in each page it took.
    EXPECT_NE(made.files[1]->bytes[static_cast<std::size_t>(Page)], 0);
    EXPECT_NE(made.files[0]->bytes[0], 0);
    EXPECT_EQ(made.files[0]->bytes[static_cast<std::size_t>(Page)], 0);
}

// A file system of 1 KiB blocks lays extents that are no whole number of pages long: the push
// still writes at least what it was asked, and says what it wrote; the space holds only what
// its extents hold.
TEST(MappedSampleSpaceTest, ThePushOverPartsOfOddLengthWritesWhatItSays) {
    constexpr std::int64_t Odd = 6 * 1024;
    std::vector<std::unique_ptr<TestFile>> files;
    auto file = std::make_unique<MemoryFile>(8 * Page);
    MemoryFile* memory = file.get();
    files.push_back(std::move(file));
    std::vector<MappedSampleSpace::Part> parts{{0, {0, 10 * Page, Odd}},
                                               {0, {Odd, 20 * Page, Odd}},
                                               {0, {2 * Odd, 30 * Page, 8 * Page - 2 * Odd}}};
    const auto space = MappedSampleSpace::make(std::move(files), std::move(parts), 2 * Page, 7);
    ASSERT_TRUE(space);
    EXPECT_GE(space->pushBytes(), 2 * Page);
    ASSERT_EQ(space->push(0, space->pushBytes()), ResultCode::Success);
    EXPECT_EQ(memory->written, space->pushBytes());
    EXPECT_EQ(space->heldBytes(), 8 * Page);
    EXPECT_GE(space->firstPosition(), 20 * Page);
}

// The quick check pushes in steps that need not end where a part does: the steps write what one
// push writes, byte for byte, and settling alone writes nothing but drops the caches.
TEST(MappedSampleSpaceTest, APushInStepsWritesWhatOnePushWrites) {
    Made whole = interleaved(3 * Page);
    Made stepped = interleaved(3 * Page);
    ASSERT_TRUE(whole.space && stepped.space);
    ASSERT_EQ(whole.space->push(0, 3 * Page), ResultCode::Success);
    ASSERT_EQ(stepped.space->settle(), ResultCode::Success);
    EXPECT_EQ(stepped.files[0]->written + stepped.files[1]->written, 0);
    for (const auto& [from, to] : {std::pair{0 * Page, Page / 2}, std::pair{Page / 2, 2 * Page},
                                   std::pair{2 * Page, 3 * Page}}) {
        ASSERT_EQ(stepped.space->push(from, to), ResultCode::Success);
    }
    for (std::size_t file = 0; file < whole.files.size(); ++file) {
        EXPECT_EQ(stepped.files[file]->bytes, whole.files[file]->bytes) << file;
    }
}

TEST(MappedSampleSpaceTest, ASpaceTheWholeOfWhichThePushTakesHoldsNoSample) {
    EXPECT_FALSE(interleaved(8 * Page).space);
}

TEST(MappedSampleSpaceTest, APlaceNoExtentHoldsIsNeitherWrittenNorRead) {
    Made made = interleaved(0);
    std::vector<std::uint8_t> data = sample(9);
    EXPECT_EQ(made.space->writeSample(150 * Page, data.data()), ResultCode::ShortWrite);
    EXPECT_EQ(made.space->readSample(150 * Page, data.data()), ResultCode::ShortRead);
}

} // namespace
