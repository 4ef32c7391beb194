// The drive map of the window's last or current run, in a window of its own.
#include "TForm1.h"

#include <algorithm>

void TForm1::MapButtonClick() {
    if (mapWindow_ == nullptr) {
        mapWindow_ = new MapWindow(
            {[this] { return mapSubject(); }, [this] { return runReportJson(); }}, this);
        mapWindow_->follow(runner_.running());
    }
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

MapSubject TForm1::mapSubject() const {
    MapSubject subject;
    subject.recorder = recorder_.get();
    const bool ended = !runner_.running() && !verdictLine_.empty();
    subject.result = ended ? &runner_.lastResult() : nullptr;
    subject.spaceBytes = std::max<std::int64_t>(recorder_->figures().bytesExpected, 0);
    subject.kind = runKind_;
    const char letter = runLetter_ != '\0' ? runLetter_ : drive();
    subject.heading = ended ? verdictLine_ : letter != '\0' ? driveName(letter) : std::string();
    return subject;
}

void TForm1::followRunOnMap(bool runGoing) {
    if (mapWindow_ != nullptr) {
        mapWindow_->follow(runGoing);
    }
}
