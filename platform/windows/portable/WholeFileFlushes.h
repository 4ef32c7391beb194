#pragma once

#include <cstdint>
#include <functional>

// Where the system can only flush a whole file (Windows' FlushFileBuffers), one flush puts every
// range written before it on the medium, so the waits for those ranges need no flush of their
// own: the run's writeback pacing then flushes about once per its lag, and the file's unwritten
// data stays within about twice the lag.
class WholeFileFlushes {
public:
    // A write reached end.
    void written(std::int64_t end);
    // The file was cut to size.
    void truncated(std::int64_t size);
    // Makes sure [offset, offset + size) is on the medium, calling flush only when it may not be
    // yet; 0, or the code of the flush that failed.
    int waitFor(std::int64_t offset, std::int64_t size, const std::function<int()>& flush);
    // Flushes everything written; 0, or the code of the flush.
    int flushAll(const std::function<int()>& flush);

private:
    std::int64_t writtenEnd_ = 0; // the end of the highest write
    std::int64_t flushedTo_ = 0;  // everything below is on the medium
};
