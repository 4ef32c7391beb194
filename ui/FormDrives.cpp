// How the window follows drives that come and go while it is open.
#include "DirectoryListBox.h"
#include "DriveCombo.h"
#include "FolderPaths.h"
#include "HandlerExceptions.h"
#include "TForm1.h"
#include "platform/Folders.h"
#include "platform/MountWatch.h"

#include <QTimer>

#include <chrono>

namespace {

// Often enough that a stick shows well within 2 s of being mounted, the table being read on one
// tick and shown on the next.
constexpr int DriveCheckMilliseconds = 250;

// A drive is its file system at its mount path: a stick mounted again at the same path is
// another drive, one that kept its path and file system but moved to another letter is not.
const Drive* sameDrive(const DriveTable& drives, const std::optional<Drive>& drive) {
    if (!drive) {
        return nullptr;
    }
    const Drive* found = drives.findByMountPath(drive->mountPath);
    return found != nullptr && found->deviceId == drive->deviceId ? found : nullptr;
}

std::optional<Drive> copyOf(const Drive* drive) {
    return drive != nullptr ? std::optional<Drive>(*drive) : std::nullopt;
}

std::string startFolder() {
    const std::string folder = currentFolder();
    return folder.empty() ? "/" : folder;
}

} // namespace

void TForm1::followDrives(std::function<DriveTable()> read,
                          std::function<void(const DriveTable&)> adopt) {
    readDrives_ = std::move(read);
    adoptDrives_ = std::move(adopt);
    mountWatch_ = std::make_unique<MountWatch>();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { runHandler([this] { checkDrives(); }); });
    timer->start(DriveCheckMilliseconds);
}

// The table is read on a worker: a mount that does not answer holds the read up for a while, and
// the window must go on answering meanwhile.
void TForm1::checkDrives() {
    drivesStale_ = mountWatch_->changed() || drivesStale_;
    if (drivesRead_.valid()) {
        if (drivesRead_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            adoptRead(drivesRead_.get());
        }
    } else if (drivesStale_ && !running_) {
        drivesStale_ = false;
        drivesRead_ = std::async(std::launch::async, readDrives_);
    }
}

// A run that started while the table was read keeps the table it started with.
void TForm1::adoptRead(DriveTable drives) {
    if (running_) {
        drivesStale_ = true;
        return;
    }
    if (adoptDrives_) {
        adoptDrives_(drives);
    }
    drivesChanged(std::move(drives));
}

void TForm1::drivesChanged(DriveTable drives) {
    const std::optional<Drive> chosen = copyOf(drives_.find(DriveCB->Drive()));
    const std::optional<Drive> shown = copyOf(driveHolding(drives_, DirLB->Directory()));
    drives_ = std::move(drives);
    const Drive* chosenNow = sameDrive(drives_, chosen);
    DriveCB->setDrives(drives_, chosenNow != nullptr ? chosenNow->letter : '\0');
    if (chosen && chosenNow == nullptr) {
        FormShow();
    } else if (chosenNow != nullptr && chosenNow->letter != chosen->letter) {
        showDriveFigures(chosenNow->letter);
    }
    if (shown && sameDrive(drives_, shown) == nullptr) {
        DirLB->setDirectory(startFolder());
    }
}
