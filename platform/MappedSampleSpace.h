#pragma once

#include "VolumeExtent.h"
#include "engine/FileService.h"
#include "engine/SampleSpace.h"

#include <memory>
#include <vector>

// Free space reserved in files whose every extent the file system named by its offset on the
// volume, and that reads as it was written there: a sample can go anywhere in it at any time,
// and writing one writes nothing else. The lowest pushBytes of it take the push, so that on a
// fake drive the push goes to real storage, through the drive's cache; the samples go above.
class MappedSampleSpace : public SampleSpace {
public:
    struct Part {
        std::size_t file = 0; // index into the files
        VolumeExtent extent;
    };

    // Over files, laid out as parts say. The push's content is of the run pushRunId. nullptr
    // when the push takes every part.
    static std::unique_ptr<MappedSampleSpace> make(std::vector<std::unique_ptr<TestFile>> files,
                                                   std::vector<Part> parts, std::int64_t pushBytes,
                                                   std::uint64_t pushRunId);

    std::int64_t firstPosition() const override;
    std::int64_t endPosition() const override;
    bool deviceOffsets() const override { return true; }
    std::int64_t positionSlack() const override { return 0; }
    bool placesLater() const override { return true; }
    std::optional<std::int64_t> placeFor(std::int64_t position) const override;
    int writeSample(std::int64_t place, const std::uint8_t* data) override;
    int settle() override;
    int push(std::int64_t from, std::int64_t to) override;
    std::int64_t pushBytes() const override { return pushBytes_; }
    std::int64_t heldBytes() const override;
    int readSample(std::int64_t placedAt, std::uint8_t* data) override;

private:
    MappedSampleSpace() = default;
    void takePush();
    int writePush(const Part& part, std::int64_t skip, std::int64_t bytes, std::uint32_t index);
    // The part holding position, or the first one above it; nullptr when none is.
    const Part* partFrom(std::int64_t position) const;
    // The part holding place, where a sample was placed; nullptr when none does.
    const Part* partHolding(std::int64_t place) const;

    std::vector<std::unique_ptr<TestFile>> files_;
    std::vector<bool> written_;
    std::vector<Part> places_; // for samples, by volume offset
    std::vector<Part> push_;   // for the push, by volume offset
    std::int64_t pushBytes_ = 0;
    std::uint64_t pushRunId_ = 0;
};
