// The drive map of the window's last or current run, in a window of its own.
#include "TForm1.h"

void TForm1::MapButtonClick() {
    if (mapWindow_ == nullptr) {
        mapWindow_ = new MapWindow(
            {[this] { return mapSubject(); }, [this] { return runReportJson(); }}, this);
        mapWindow_->follow(running_);
    }
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

MapSubject TForm1::mapSubject() const {
    if (session_ != nullptr && session_->setup().letter != '\0') {
        return session_->mapSubject();
    }
    MapSubject subject;
    subject.recorder = &noRun_;
    const char letter = drive();
    subject.heading = letter != '\0' ? driveName(letter) : std::string();
    return subject;
}

void TForm1::followRunOnMap(bool runGoing) {
    if (mapWindow_ != nullptr) {
        mapWindow_->follow(runGoing);
    }
}
