/*
 * Reserves free space as whole fallocated files, learns where each file's extents sit on the
 * device, and serves samples by device offset. reserve makes and fills the files, mapExtents
 * collects and sorts their extents, and takePush moves the lowest of them into push_; every later
 * call works on the sorted places_ through placeFrom. writeSample and readSample turn a device
 * offset back into a file offset with logicalOf, and settle writes the push parts and then drops
 * the cached pages of every file written.
 */
#include "ExtentSampleSpace.h"

#include "CachePush.h"
#include "ErrnoMap.h"
#include "engine/ResultCodes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One file holds at most this much, far below every file system's largest file.
constexpr std::int64_t MaxFileBytes = std::int64_t{1} << 40;

// The close-on-exec duplicate gives the test file its own descriptor for the same open file, while
// fd stays with the reserved files.
std::unique_ptr<PosixTestFile> testFileOn(int fd) {
    return std::make_unique<PosixTestFile>(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// Mode 0 also sets the file's size to bytes; a call cut short by a signal is retried.
int allocate(int fd, std::int64_t bytes) {
    int result = 0;
    do {
        result = ::fallocate(fd, 0, 0, static_cast<off_t>(bytes));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? ResultCode::Success : resultCodeFromErrno(errno);
}

} // namespace

int ExtentSampleSpace::reserve(PosixReservedFiles& files, std::int64_t reserveBytes,
                               std::int64_t pushBytes, std::unique_ptr<ExtentSampleSpace>& space) {
    auto made = std::unique_ptr<ExtentSampleSpace>(new ExtentSampleSpace);
    made->pushBytes_ = pushBytes;
    std::vector<int> fds;
    // Each file takes at most MaxFileBytes: 2.5 TiB asked for makes files of 1, 1 and 0.5 TiB. A
    // reserveBytes of zero or less makes no file, leaves places_ empty and so ends in DiskFull
    // below.
    for (std::int64_t left = reserveBytes; left > 0;) {
        const std::int64_t bytes = std::min(left, MaxFileBytes);
        int fd = -1;
        if (const int code = files.create(fd); code != 0) {
            return code;
        }
        fds.push_back(fd);
        made->files_.push_back(testFileOn(fd));
        made->written_.push_back(false);
        // A file system that runs full early keeps what it could give.
        if (const int code = allocate(fd, bytes); code == ResultCode::DiskFull) {
            // The file stays in files_ and fds, so whatever extents it got are still mapped.
            break;
        } else if (code != ResultCode::Success) {
            return code;
        }
        left -= bytes;
    }
    if (const int code = made->mapExtents(fds); code != ResultCode::Success) {
        return code;
    }
    // The push is taken before the empty check, since it can use up every extent.
    made->takePush();
    if (made->places_.empty()) {
        return ResultCode::DiskFull;
    }
    space = std::move(made);
    return ResultCode::Success;
}

int ExtentSampleSpace::mapExtents(const std::vector<int>& fds) {
    for (std::size_t file = 0; file < fds.size(); ++file) {
        const std::optional<std::vector<FileExtent>> extents = fileExtentMap(fds[file]);
        if (!extents) {
            return resultCodeFromErrno(EOPNOTSUPP);
        }
        for (const FileExtent& extent : *extents) {
            places_.push_back({file, extent});
        }
    }
    // placeFrom's binary search and takePush's lowest-first order both rely on this sort by device
    // offset.
    std::sort(places_.begin(), places_.end(),
              [](const Place& a, const Place& b) { return a.extent.physical < b.extent.physical; });
    return ResultCode::Success;
}

// The push takes the lowest extents, whole pages of them.
void ExtentSampleSpace::takePush() {
    constexpr auto Page = static_cast<std::int64_t>(SampleBytes);
    std::int64_t left = pushBytes_;
    auto place = places_.begin();
    for (; place != places_.end() && left > 0; ++place) {
        FileExtent& extent = place->extent;
        // Whole pages only: with extents of 4 and 8 pages and a push of 10 pages, the first goes
        // whole (6 left), then 6 pages of the second go to the push and that extent keeps its top
        // 2 pages.
        const std::int64_t bytes = std::min(left, extent.length) / Page * Page;
        if (bytes < extent.length) {
            push_.push_back({place->file, {extent.logical, extent.physical, bytes}});
            extent = {extent.logical + bytes, extent.physical + bytes, extent.length - bytes};
            left = 0;
            break;
        }
        push_.push_back(*place);
        left -= bytes;
    }
    places_.erase(places_.begin(), place);
    // When the extents run out first, pushBytes_ shrinks to what the push actually got.
    pushBytes_ -= left;
}

std::int64_t ExtentSampleSpace::firstPosition() const {
    // places_ is not empty here, because reserve fails with DiskFull before handing out a space
    // without extents.
    return places_.front().extent.physical;
}

std::int64_t ExtentSampleSpace::endPosition() const {
    const FileExtent& last = places_.back().extent;
    return last.physical + last.length;
}

const ExtentSampleSpace::Place* ExtentSampleSpace::placeFrom(std::int64_t position) const {
    // Extent ends rise with their starts, so the first place whose end lies above position is the
    // one holding it or the next one up.
    const auto place = std::upper_bound(places_.begin(), places_.end(), position,
                                        [](std::int64_t value, const Place& p) {
                                            return value < p.extent.physical + p.extent.length;
                                        });
    return place == places_.end() ? nullptr : &*place;
}

std::int64_t ExtentSampleSpace::logicalOf(const Place& place, std::int64_t at) {
    return place.extent.logical + (at - place.extent.physical);
}

// A sample takes a whole page of its file, so that it shares no block with another.
std::optional<std::int64_t> ExtentSampleSpace::placeFor(std::int64_t position) const {
    constexpr auto Bytes = static_cast<std::int64_t>(SampleBytes);
    for (const Place* place = placeFrom(position); place != nullptr;
         place = placeFrom(place->extent.physical + place->extent.length)) {
        const FileExtent& extent = place->extent;
        const std::int64_t into = std::max<std::int64_t>(position - extent.physical, 0);
        // Rounds up to a page boundary of the file: a 4096-byte sample, an extent at logical 8192,
        // physical 1000000, length 16384, and position 1000100 give into 100 and logical 12288,
        // which fits, so the place is 1004096.
        const std::int64_t logical = (extent.logical + into + Bytes - 1) / Bytes * Bytes;
        if (logical + Bytes <= extent.logical + extent.length) {
            return extent.physical + (logical - extent.logical);
        }
    }
    return std::nullopt;
}

int ExtentSampleSpace::writeSample(std::int64_t place, const std::uint8_t* data) {
    const Place* extent = placeFrom(place);
    // A place in a gap between extents has no file behind it.
    if (extent == nullptr || extent->extent.physical > place) {
        return ResultCode::ShortWrite;
    }
    // Marked so that settle drops this file's cached pages.
    written_[extent->file] = true;
    return files_[extent->file]->write(logicalOf(*extent, place), data, SampleBytes);
}

int ExtentSampleSpace::settle() {
    for (std::size_t part = 0; part < push_.size(); ++part) {
        const Place& place = push_[part];
        written_[place.file] = true;
        // Each part carries its index in the push.
        if (const int code = writePushPart(*files_[place.file], place.extent.logical,
                                           place.extent.length, static_cast<std::uint32_t>(part));
            code != 0) {
            return code;
        }
    }
    for (std::size_t file = 0; file < files_.size(); ++file) {
        // Only files that were written have pages to drop.
        if (written_[file]) {
            if (const int code = files_[file]->dropCache(); code != 0) {
                return code;
            }
        }
    }
    return ResultCode::Success;
}

int ExtentSampleSpace::readSample(std::int64_t placedAt, std::uint8_t* data) {
    const Place* place = placeFrom(placedAt);
    if (place == nullptr || place->extent.physical > placedAt) {
        return ResultCode::ShortRead;
    }
    return files_[place->file]->readFromMedium(logicalOf(*place, placedAt), data, SampleBytes);
}
