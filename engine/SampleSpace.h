#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The bytes of one sample: a page, the smallest read that passes the system's cache everywhere.
constexpr std::size_t SampleBytes = 4096;

// Free space of a volume that a quick check reserved without writing it, where samples are
// written and read back by their position. Positions are bytes: the device's own offsets where
// the file system tells them, else the order in which the file system hands out its space.
// Results are codes (ResultCodes.h).
class SampleSpace {
public:
    virtual ~SampleSpace() = default;
    // The positions samples can take: [firstPosition, endPosition).
    virtual std::int64_t firstPosition() const = 0;
    virtual std::int64_t endPosition() const = 0;
    // True when positions are the device's offsets; false when they are in allocation order,
    // where a device offset may lie up to positionSlack bytes above its position (the file
    // system's own structures and the files already there).
    virtual bool deviceOffsets() const = 0;
    virtual std::int64_t positionSlack() const = 0;
    // True when samples can be placed anywhere at any time; false when they must be placed in
    // one pass, in rising order.
    virtual bool placesLater() const = 0;
    // The place a sample asked for at position would take: the first one at or after it that
    // the space holds; nullopt when it holds no more.
    virtual std::optional<std::int64_t> placeFor(std::int64_t position) const = 0;
    // Writes data (SampleBytes) as the sample at place, as placeFor gave it.
    virtual int writeSample(std::int64_t place, const std::uint8_t* data) = 0;
    // Puts what was written on the medium and drops it from the system's caches, so that the
    // samples are read from the drive, whose own cache may still answer for them.
    virtual int settle() = 0;
    // Writes the bytes [from, to) of the push, other data that drives the drive's own cache out,
    // then settles as above; to is at most pushBytes.
    virtual int push(std::int64_t from, std::int64_t to) = 0;
    virtual std::int64_t pushBytes() const = 0;
    // The free space it holds, the push's included: where the positions run over space that is
    // in use as well, less than their span.
    virtual std::int64_t heldBytes() const { return pushBytes() + endPosition() - firstPosition(); }
    // Reads the sample placed at placedAt from the medium into data (SampleBytes).
    virtual int readSample(std::int64_t placedAt, std::uint8_t* data) = 0;
};

// A drive's free space held for a quick check without being written: the sample space over it
// and the test files that hold it, which are the reservation's own to remove.
class SampleReservation {
public:
    virtual ~SampleReservation() = default;
    virtual SampleSpace& space() = 0;
    // Closes and removes every file the reservation made; the code of the first failure, 0 when
    // all went.
    virtual int removeAll() = 0;
    // The paths of the files made and not yet removed.
    virtual std::vector<std::string> names() const = 0;
};
