#pragma once

#include <QtGlobal>

#include <memory>

class QGuiApplication;

// What painting needs in a program without a window: a QGuiApplication on the offscreen
// platform, made only where none exists, so that no display is asked for. Make it in the main
// thread and paint there while it lives.
class HeadlessGui {
public:
    HeadlessGui();
    ~HeadlessGui();
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

private:
    int argc_ = 3;
    char* argv_[4];
    std::unique_ptr<QGuiApplication> application_;
    QtMessageHandler previous_ = nullptr;
};
