#pragma once

#include "ProgressBoard.h"
#include "engine/RunWindow.h"

#include <cstdio>
#include <functional>
#include <string>

struct TextWindowSetup {
    char drive = '\0';
    // Receives each log line and nothing else.
    std::FILE* log = nullptr;
    // The progress lines on the log's terminal, which make way for each log line; nullptr when
    // the log goes elsewhere.
    ProgressBoard* sharedTerminal = nullptr;
    // The log goes to a terminal: the drive's texts in it (paths, file names) are shown with
    // their control characters escaped. Elsewhere the log keeps their bytes, to be compared.
    bool terminalLog = false;
    // The stop signal received so far, 0 while none.
    std::function<int()> pendingSignal = [] { return 0; };
};

// The run's window as text: the log goes line by line to a stream, so that two runs can be
// compared with diff. Status texts are the window's; the command line takes the run's figures
// instead. A stop signal acts as an Abort click: it sets the stop flag when events are processed.
class TextWindow : public RunWindow {
public:
    explicit TextWindow(TextWindowSetup setup);

    // The log holds only what the run writes, so there is nothing to clear.
    void clearLog() override {}
    void addLogLine(std::string_view line) override;
    void scrollLogToEnd() override {}
    void setStatus1(std::string_view) override {}
    void setStatus2(std::string_view) override {}
    void setAbortEnabled(bool) override {}
    void processEvents() override;
    // A signal or a lost log is heard at the run's next pause; nothing comes in between.
    bool eventsWhileWaiting() const override { return false; }
    void refreshFileList() override {}
    char drive() const override { return setup_.drive; }
    bool stopFlag() const override { return stopFlag_; }
    void setStopFlag(bool value) override { stopFlag_ = value; }

    // True once a log line could not be written in full.
    bool logLost() const { return logLost_; }
    int pendingSignal() const { return setup_.pendingSignal(); }

private:
    void writeLogLine();

    TextWindowSetup setup_;
    bool stopFlag_ = false;
    std::string logBuffer_;
    bool logLost_ = false;
};
