#pragma once

#include <string_view>

// What a test run uses of its window. Texts are the window's to copy; the views end with the call.
class RunWindow {
public:
    virtual ~RunWindow() = default;
    virtual void clearLog() = 0;
    virtual void addLogLine(std::string_view line) = 0;
    virtual void scrollLogToEnd() = 0;
    // Appends an "Error in block" or "IO Error at Block" line and scrolls the log to its end. A
    // window may show only part of a flood of them; the run's counts stay whole.
    virtual void addErrorLine(std::string_view line) {
        addLogLine(line);
        scrollLogToEnd();
    }
    virtual void setStatus1(std::string_view text) = 0;
    virtual void setStatus2(std::string_view text) = 0;
    virtual void setAbortEnabled(bool enabled) = 0;
    // Handles the pending window events; other handlers may run inside it.
    virtual void processEvents() = 0;
    // Whether events come in while the run waits for the drive; a window without any (a
    // terminal's) has the run wait on its own thread rather than hand each call to another.
    virtual bool eventsWhileWaiting() const { return true; }
    // Repaints the file list without re-reading the folder.
    virtual void refreshFileList() = 0;
    // The chosen drive letter, or '\0' while none has been chosen.
    virtual char drive() const = 0;
    // Set by Abort and Quit; a window changes it only inside processEvents, so the run can tell
    // a user's stop from one it set itself (a full or vanished drive).
    virtual bool stopFlag() const = 0;
    virtual void setStopFlag(bool value) = 0;
};
