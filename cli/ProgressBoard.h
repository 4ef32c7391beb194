#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Live lines on a terminal, one per drive, redrawn in place. Any thread may use it.
class ProgressBoard {
public:
    explicit ProgressBoard(int fd) : fd_(fd) {}

    // Replaces the lines on show with lines, each cut to the terminal's width.
    void draw(const std::vector<std::string>& lines);
    // Takes the lines off, runs write (which may write to the same terminal), and leaves them
    // off until the next draw.
    void writeBetween(const std::function<void()>& write);
    // Takes the lines off for good.
    void clear();

private:
    std::string takeOffText() const;

    std::mutex mutex_;
    int fd_;
    std::size_t shownLines_ = 0;
};
