/*
 * Runs each test on a thread of its own while the calling thread redraws their progress lines
 * every RedrawInterval, or sooner when the last test ends. A counter guarded by a mutex tells how
 * many tests are still running; when it reaches zero, the threads are joined and the board is
 * cleared. Progress keeps one ProgressLine per test, in the same order as tests, since each line
 * keeps its own speed history between draws.
 */
#include "ParallelRun.h"

#include "ProgressLine.h"
#include "platform/StopSignals.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr auto RedrawInterval = std::chrono::milliseconds(200);

class Progress {
public:
    Progress(const std::vector<std::unique_ptr<TextSession>>& tests, ProgressBoard* board)
        : tests_(tests), board_(board) {
        for (const std::unique_ptr<TextSession>& test : tests) {
            lines_.emplace_back(test->setup().name, test->kind());
        }
    }

    void draw() {
        if (board_ == nullptr) {
            return;
        }
        const auto now = ProgressLine::Clock::now();
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < tests_.size(); ++i) {
            const TextSession& test = *tests_[i];
            // An ended test shows its verdict word instead of live figures.
            if (test.ended()) {
                lines.push_back(test.setup().name +
                                " ended: " + std::string(verdictWord(test.verdict().kind)));
                continue;
            }
            lines.push_back(lines_[i].text(test.live(), now));
        }
        board_->draw(lines);
    }

private:
    const std::vector<std::unique_ptr<TextSession>>& tests_;
    ProgressBoard* board_;
    std::vector<ProgressLine> lines_;
};

} // namespace

void runInParallel(const std::vector<std::unique_ptr<TextSession>>& tests, ProgressBoard* board) {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t running = tests.size();
    std::vector<std::thread> threads;
    for (const std::unique_ptr<TextSession>& test : tests) {
        // The lambda captures locals by reference, which holds because every thread is joined
        // before this function returns.
        threads.push_back(threadWithoutStopSignals([&test, &mutex, &ended, &running] {
            test->run();
            const std::lock_guard lock(mutex);
            // The decrement is made under the mutex so the waiting loop's predicate cannot miss
            // it.
            --running;
            ended.notify_one();
        }));
    }
    Progress progress(tests, board);
    // With no tests, running starts at zero and nothing is drawn. The lock is dropped while
    // drawing so that finishing threads are not held up by the terminal write.
    for (std::unique_lock lock(mutex); running > 0;) {
        lock.unlock();
        progress.draw();
        lock.lock();
        // The predicate wakes the loop early when the last test ends; otherwise the wait times out
        // after 200 ms and the loop draws again.
        ended.wait_for(lock, RedrawInterval, [&running] { return running == 0; });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (board != nullptr) {
        board->clear();
    }
}
