#include "ProgressBoard.h"

#include "platform/Terminal.h"

namespace {

constexpr std::string_view ClearToLineEnd = "\x1b[K";
constexpr std::string_view ClearToScreenEnd = "\x1b[J";

} // namespace

// Back to the start of the first line shown, clearing everything below.
std::string ProgressBoard::takeOffText() const {
    if (shownLines_ == 0) {
        return {};
    }
    std::string text = "\r";
    if (shownLines_ > 1) {
        text += "\x1b[" + std::to_string(shownLines_ - 1) + "A";
    }
    text += ClearToScreenEnd;
    return text;
}

void ProgressBoard::draw(const std::vector<std::string>& lines) {
    const std::lock_guard lock(mutex_);
    // One column stays free so that the cursor never wraps to the next line.
    const int columns = terminalColumns(fd_);
    std::string text = takeOffText();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (columns > 1 && line.size() > static_cast<std::size_t>(columns - 1)) {
            line = line.substr(0, static_cast<std::size_t>(columns - 1));
        }
        text += line;
        text += ClearToLineEnd;
        if (i + 1 < lines.size()) {
            text += '\n';
        }
    }
    // The lines are a courtesy; a terminal that refuses them loses nothing.
    writeAll(fd_, text);
    shownLines_ = lines.size();
}

void ProgressBoard::writeBetween(const std::function<void()>& write) {
    const std::lock_guard lock(mutex_);
    writeAll(fd_, takeOffText());
    shownLines_ = 0;
    write();
}

void ProgressBoard::clear() {
    writeBetween([] {});
}
