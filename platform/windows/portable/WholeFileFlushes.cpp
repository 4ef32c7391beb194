/*
 * Tracks the highest written end and the point below which a successful flush has put the file on
 * the medium, so a wait whose range already lies below that point is answered without flushing.
 */
#include "WholeFileFlushes.h"

#include "engine/ResultCodes.h"

#include <algorithm>

void WholeFileFlushes::written(std::int64_t end) {
    writtenEnd_ = std::max(writtenEnd_, end);
}

// After a cut neither mark lies past the new size, so bytes written there later are not taken as
// flushed.
void WholeFileFlushes::truncated(std::int64_t size) {
    writtenEnd_ = std::min(writtenEnd_, size);
    flushedTo_ = std::min(flushedTo_, size);
}

int WholeFileFlushes::waitFor(std::int64_t offset, std::int64_t size,
                              const std::function<int()>& flush) {
    return offset + size <= flushedTo_ ? ResultCode::Success : flushAll(flush);
}

// What was written before the flush began is on the medium once it succeeds.
int WholeFileFlushes::flushAll(const std::function<int()>& flush) {
    const std::int64_t end = writtenEnd_;
    const int code = flush();
    if (code == ResultCode::Success) {
        flushedTo_ = std::max(flushedTo_, end);
    }
    return code;
}
