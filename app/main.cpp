/*
 * Answers info options before any QApplication exists, wires the locale clock and drive table into
 * the form, and runs the event loop.
 */
#include "LocaleClock.h"
#include "OrvalinApplication.h"
#include "ProgramInfo.h"
#include "platform/DriveTable.h"
#include "platform/ParentConsole.h"
#include "platform/SystemFileService.h"
#include "ui/TForm1.h"

#include <QIcon>

int main(int argc, char** argv) {
    useParentConsole();
    if (const std::optional<int> answered = answerInfoRequest(argc, argv, stdout)) {
        return *answered;
    }
    OrvalinApplication application(argc, argv);
    OrvalinApplication::setDesktopFileName(ORVALIN_APP_ID);
    QIcon icon(":/icons/orvalin.png");
    icon.addFile(":/icons/orvalin-48.png");
    application.setWindowIcon(icon);
    LocaleClock clock;
    // The handler holds clock by reference; clock lives until main returns, after exec ends.
    application.setLocaleChangeHandler([&clock] { clock.reread(); });
    SystemFileService files(DriveTable::readSystem());
    TForm1 Form1(files.table(), files, [&clock] { return clock.timeText(); });
    // Each drive table the form reads is handed to files, keeping its table in step with the list.
    Form1.followDrives(&DriveTable::readSystem,
                       [&files](const DriveTable& drives) { files.setTable(drives); });
    Form1.show();
    return OrvalinApplication::exec();
}
