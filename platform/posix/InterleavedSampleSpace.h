#pragma once

#include "PosixReservedFiles.h"
#include "PosixTestFile.h"
#include "engine/SampleSpace.h"

#include <map>
#include <memory>

// How a file system reserves space for a file without writing it.
enum class GapReserve {
    KeepSize, // fallocate beyond the file's size (vfat, ntfs3); freed once the file is closed
    Truncate, // ftruncate that extends without writing (exfat since Linux 6.8)
};

// Free space reserved on a file system that hands out its clusters in rising order but has one
// "written up to here" mark per file, so that a write far into a reserved file would write
// zeros up to it: a full fill. Samples go into one file that only grows by appending, a whole
// cluster each, and between two of them a filler file grows by the gap, reserved and never
// written. Positions are in allocation order, counted from the start of the free space.
class InterleavedSampleSpace : public SampleSpace {
public:
    struct Layout {
        GapReserve reserve = GapReserve::KeepSize;
        std::int64_t reserveBytes = 0; // the gaps and samples together
        std::int64_t pushBytes = 0;
        std::int64_t clusterBytes = 4096;
        std::int64_t slack = 0; // see positionSlack
    };

    // Makes the push, sample and filler files; a result code when it cannot.
    static int make(PosixReservedFiles& files, const Layout& layout,
                    std::unique_ptr<InterleavedSampleSpace>& space);

    std::int64_t firstPosition() const override { return layout_.pushBytes; }
    std::int64_t endPosition() const override { return layout_.pushBytes + layout_.reserveBytes; }
    bool deviceOffsets() const override { return false; }
    std::int64_t positionSlack() const override { return layout_.slack; }
    bool placesLater() const override { return false; }
    std::optional<std::int64_t> placeFor(std::int64_t position) const override;
    int writeSample(std::int64_t place, const std::uint8_t* data) override;
    int settle() override;
    int push(std::int64_t from, std::int64_t to) override;
    std::int64_t pushBytes() const override { return layout_.pushBytes; }
    int readSample(std::int64_t placedAt, std::uint8_t* data) override;

private:
    explicit InterleavedSampleSpace(const Layout& layout) : layout_(layout) {}
    int grow(int fd, std::int64_t bytes) const;
    std::int64_t step() const;

    Layout layout_;
    std::unique_ptr<PosixTestFile> push_;
    std::unique_ptr<PosixTestFile> samples_;
    int filler_ = -1; // owned by the reserved files, open while the space lives
    std::int64_t fillerBytes_ = 0;
    std::int64_t sampleFileBytes_ = 0;
    std::int64_t next_ = 0;                        // the first position not yet taken
    std::map<std::int64_t, std::int64_t> offsets_; // position -> offset in the sample file
};
