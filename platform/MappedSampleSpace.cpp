/*
 * Keeps parts of reserved files sorted by volume offset and, once at construction, splits them
 * into the push's lowest stretch and the sample places above it. Positions and places are volume
 * offsets. partFrom and partHolding find a part by binary search, and logicalOf turns an offset
 * into the file offset that the TestFile is written or read at. Each successful write marks its
 * file in written_, and settle then drops the cache of those files alone. push walks push_ as one
 * run of bytes and ends by settling.
 */
#include "MappedSampleSpace.h"

#include "CachePush.h"
#include "engine/ResultCodes.h"

#include <algorithm>

namespace {

// One sample fills exactly one page, so placement rounds to whole pages of this size.
constexpr auto Page = static_cast<std::int64_t>(SampleBytes);

// Maps a volume offset inside part to its file offset: the part's logical start plus the distance
// from its physical start.
std::int64_t logicalOf(const MappedSampleSpace::Part& part, std::int64_t at) {
    return part.extent.logical + (at - part.extent.physical);
}

} // namespace

std::unique_ptr<MappedSampleSpace>
MappedSampleSpace::make(std::vector<std::unique_ptr<TestFile>> files, std::vector<Part> parts,
                        std::int64_t pushBytes, std::uint64_t pushRunId) {
    auto space = std::unique_ptr<MappedSampleSpace>(new MappedSampleSpace);
    space->written_.assign(files.size(), false);
    space->files_ = std::move(files);
    space->places_ = std::move(parts);
    space->pushBytes_ = pushBytes;
    space->pushRunId_ = pushRunId;
    // Sorted before takePush, which takes parts from the front and so needs the lowest offsets
    // first; partFrom's binary search also relies on this order.
    std::sort(space->places_.begin(), space->places_.end(),
              [](const Part& a, const Part& b) { return a.extent.physical < b.extent.physical; });
    space->takePush();
    // Empty here means the push took every part, leaving nowhere for samples.
    if (space->places_.empty()) {
        return nullptr;
    }
    return space;
}

// The push takes the lowest parts, whole ones until it ends inside one, and of that one whole
// pages, so that the samples keep the rest. Parts need not be whole pages long (a file system of
// 1 KiB blocks): the push is what it took, never less than asked while parts are left.
void MappedSampleSpace::takePush() {
    std::int64_t taken = 0;
    auto part = places_.begin();
    for (; part != places_.end() && taken < pushBytes_; ++part) {
        VolumeExtent& extent = part->extent;
        // The rest still wanted, rounded up to whole pages: with 2.5 pages asked and a first part
        // of 1 page taken whole, 1.5 pages remain and wanted is 2 pages.
        const std::int64_t wanted = (pushBytes_ - taken + Page - 1) / Page * Page;
        if (wanted < extent.length) {
            push_.push_back({part->file, {extent.logical, extent.physical, wanted}});
            // The split part keeps its tail for samples, moved up by wanted on both offsets; the
            // break leaves part pointing at it, so the erase below spares it.
            extent = {extent.logical + wanted, extent.physical + wanted, extent.length - wanted};
            taken += wanted;
            break;
        }
        push_.push_back(*part);
        taken += extent.length;
    }
    // Removes only the parts taken whole.
    places_.erase(places_.begin(), part);
    // From here pushBytes_ is what was taken, which rounding may raise above the request and
    // running out of parts may lower.
    pushBytes_ = taken;
}

std::int64_t MappedSampleSpace::heldBytes() const {
    std::int64_t bytes = pushBytes_;
    for (const Part& part : places_) {
        bytes += part.extent.length;
    }
    return bytes;
}

std::int64_t MappedSampleSpace::firstPosition() const {
    return places_.front().extent.physical;
}

std::int64_t MappedSampleSpace::endPosition() const {
    const VolumeExtent& last = places_.back().extent;
    return last.physical + last.length;
}

const MappedSampleSpace::Part* MappedSampleSpace::partFrom(std::int64_t position) const {
    const auto part = std::upper_bound(places_.begin(), places_.end(), position,
                                       [](std::int64_t value, const Part& p) {
                                           // upper_bound finds the first part whose end lies
                                           // beyond position: the part holding it or, in a gap,
                                           // the next one above.
                                           return value < p.extent.physical + p.extent.length;
                                       });
    return part == places_.end() ? nullptr : &*part;
}

const MappedSampleSpace::Part* MappedSampleSpace::partHolding(std::int64_t place) const {
    const Part* part = partFrom(place);
    // Rejects a position that partFrom found in a gap, where the returned part starts above it.
    return part != nullptr && part->extent.physical <= place ? part : nullptr;
}

// A sample takes a whole page of its file, so that it shares no cluster or sector with another.
std::optional<std::int64_t> MappedSampleSpace::placeFor(std::int64_t position) const {
    for (const Part* part = partFrom(position); part != nullptr;
         part = partFrom(part->extent.physical + part->extent.length)) {
        const VolumeExtent& extent = part->extent;
        const std::int64_t into = std::max<std::int64_t>(position - extent.physical, 0);
        // Rounds up in file offsets, not volume offsets, so the sample is page-aligned within its
        // file: a part at logical 3.5 pages, asked at its start, places at logical 4 pages if it
        // reaches 5 pages.
        const std::int64_t logical = (extent.logical + into + Page - 1) / Page * Page;
        if (logical + Page <= extent.logical + extent.length) {
            return extent.physical + (logical - extent.logical);
        }
    }
    return std::nullopt;
}

int MappedSampleSpace::writeSample(std::int64_t place, const std::uint8_t* data) {
    const Part* part = partHolding(place);
    if (part == nullptr) {
        return ResultCode::ShortWrite;
    }
    // Marked before the write, so settle drops this file's cache even when the write fails.
    written_[part->file] = true;
    return files_[part->file]->write(logicalOf(*part, place), data, SampleBytes);
}

// Writes bytes of the part's push, from skip bytes into it.
int MappedSampleSpace::writePush(const Part& part, std::int64_t skip, std::int64_t bytes,
                                 std::uint32_t index) {
    const VolumeExtent& extent = part.extent;
    if (const int code =
            writePushPart(*files_[part.file], extent.logical + skip, bytes, pushRunId_, index);
        code != ResultCode::Success) {
        return code;
    }
    // Marked only after a successful write, unlike writeSample.
    written_[part.file] = true;
    return ResultCode::Success;
}

int MappedSampleSpace::settle() {
    for (std::size_t file = 0; file < files_.size(); ++file) {
        if (written_[file]) {
            if (const int code = files_[file]->dropCache(); code != ResultCode::Success) {
                return code;
            }
        }
    }
    return ResultCode::Success;
}

// The push's bytes run through its parts in order.
int MappedSampleSpace::push(std::int64_t from, std::int64_t to) {
    // Offset of push_[index]'s first byte within the push taken as one run; each part's overlap
    // with [from, to) is written from its own skip.
    std::int64_t partStart = 0;
    for (std::size_t index = 0; index < push_.size() && partStart < to; ++index) {
        const std::int64_t length = push_[index].extent.length;
        const std::int64_t first = std::max(from, partStart);
        const std::int64_t end = std::min(to, partStart + length);
        if (first < end) {
            if (const int code = writePush(push_[index], first - partStart, end - first,
                                           static_cast<std::uint32_t>(index));
                code != ResultCode::Success) {
                return code;
            }
        }
        partStart += length;
    }
    // Reached only when every overlapping part wrote; settles every written file, sample files
    // too.
    return settle();
}

int MappedSampleSpace::readSample(std::int64_t placedAt, std::uint8_t* data) {
    const Part* part = partHolding(placedAt);
    if (part == nullptr) {
        return ResultCode::ShortRead;
    }
    return files_[part->file]->readFromMedium(logicalOf(*part, placedAt), data, SampleBytes);
}
