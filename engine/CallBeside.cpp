/*
 * Hands the call to a BackgroundJob, and code is read only after waitFor reports the job ended.
 */
#include "CallBeside.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds PollEvery{10};

} // namespace

int CallBeside::run(const std::function<int()>& call, const std::function<void()>& poll) {
    int code = 0;
    job_.start([&call, &code] { code = call(); });
    while (!job_.waitFor(PollEvery)) {
        poll();
    }
    return code;
}
