#include "TextWindow.h"

#include "util/TerminalText.h"

#include <utility>

TextWindow::TextWindow(TextWindowSetup setup) : setup_(std::move(setup)) {}

void TextWindow::addLogLine(std::string_view line) {
    logBuffer_ = setup_.terminalLog ? terminalSafe(line) : std::string(line);
    logBuffer_ += '\n';
    if (setup_.sharedTerminal != nullptr) {
        setup_.sharedTerminal->writeBetween([this] { writeLogLine(); });
    } else {
        writeLogLine();
    }
}

void TextWindow::writeLogLine() {
    const std::size_t written = std::fwrite(logBuffer_.data(), 1, logBuffer_.size(), setup_.log);
    if (written != logBuffer_.size() || std::fflush(setup_.log) != 0) {
        logLost_ = true;
    }
}

void TextWindow::processEvents() {
    // A run whose log cannot be written would fill the drive with nothing to show for it.
    if (setup_.pendingSignal() != 0 || logLost_) {
        stopFlag_ = true;
    }
}
