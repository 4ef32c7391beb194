#include "HeadlessGui.h"

#include <QGuiApplication>

namespace {

char program[] = "orvalin";
char platformOption[] = "-platform";
char offscreen[] = "offscreen";

// Qt's notes on its own setting up (a runtime folder it makes up) are no concern of a program
// whose stderr tells the user of its run.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

HeadlessGui::HeadlessGui() : argv_{program, platformOption, offscreen, nullptr} {
    if (QCoreApplication::instance() == nullptr) {
        previous_ = qInstallMessageHandler(quiet);
        application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
}

HeadlessGui::~HeadlessGui() {
    application_.reset();
    if (previous_ != nullptr) {
        qInstallMessageHandler(previous_);
    }
}
