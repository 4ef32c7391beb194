#pragma once

#include "FileExtentMap.h"
#include "PosixReservedFiles.h"
#include "PosixTestFile.h"
#include "engine/SampleSpace.h"

#include <memory>
#include <vector>

// Free space reserved with fallocate, whose unwritten extents the file system places and names
// by device offset (ext4): a sample can go anywhere in it at any time, and writing one writes
// nothing else. The lowest pushBytes of it take the push, so that on a fake drive the push goes
// to real storage, through the drive's cache; the samples go above.
class ExtentSampleSpace : public SampleSpace {
public:
    // Reserves reserveBytes; a result code when it cannot.
    static int reserve(PosixReservedFiles& files, std::int64_t reserveBytes, std::int64_t pushBytes,
                       std::unique_ptr<ExtentSampleSpace>& space);

    std::int64_t firstPosition() const override;
    std::int64_t endPosition() const override;
    bool deviceOffsets() const override { return true; }
    std::int64_t positionSlack() const override { return 0; }
    bool placesLater() const override { return true; }
    std::optional<std::int64_t> placeFor(std::int64_t position) const override;
    int writeSample(std::int64_t place, const std::uint8_t* data) override;
    int settle() override;
    std::int64_t pushBytes() const override { return pushBytes_; }
    int readSample(std::int64_t placedAt, std::uint8_t* data) override;

private:
    struct Place {
        std::size_t file = 0;
        FileExtent extent;
    };

    ExtentSampleSpace() = default;
    int mapExtents(const std::vector<int>& fds);
    void takePush();
    // The extent holding position, or the first one above it; nullptr when none is.
    const Place* placeFrom(std::int64_t position) const;
    static std::int64_t logicalOf(const Place& place, std::int64_t at);

    std::vector<std::unique_ptr<PosixTestFile>> files_;
    std::vector<bool> written_;
    std::vector<Place> places_; // for samples, by device offset
    std::vector<Place> push_;   // for the push, by device offset
    std::int64_t pushBytes_ = 0;
};
