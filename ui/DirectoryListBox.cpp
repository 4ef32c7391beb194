/*
 * The folder list is rebuilt by showEntries from directory_. It shows one entry per folder from
 * the drive's root down, each indented by its depth, then the sorted subfolders one level deeper.
 * Each entry keeps its full path under PathRole. Moving the highlight or activating an entry
 * reaches openHighlighted through queued connections, which calls setDirectory. setDirectory reads
 * subfolders before changing anything. The DriveTable is held by reference, so it must outlive the
 * box.
 */
#include "DirectoryListBox.h"

#include "FolderPaths.h"
#include "HandlerExceptions.h"
#include "ListItemDelegate.h"
#include "engine/IoException.h"
#include "engine/ResultCodes.h"
#include "platform/Folders.h"

#include <QSignalBlocker>
#include <QStyle>

#include <cctype>
#include <cmath>

namespace {

constexpr int ItemHeight = 17;
constexpr int IndentStep = 8;

int scaled(int value, double scale) {
    // Sizes are given for scale 1; at 1.5, ItemHeight 17 becomes lround(25.5) = 26.
    return static_cast<int>(std::lround(value * scale));
}

std::string rootOf(const DriveTable& drives, const std::string& path) {
    const ::Drive* drive = driveHolding(drives, path);
    // "/" when no drive holds path, so the chain then starts at the file system's root.
    return drive != nullptr ? drive->mountPath : std::string("/");
}

} // namespace

DirectoryListBox::DirectoryListBox(const DriveTable& drives, double scale, QWidget* parent)
    : QListWidget(parent), drives_(drives) {
    setItemDelegate(
        new ListItemDelegate(scaled(ItemHeight, scale), scaled(IndentStep, scale), this));
    setIconSize(QSize(scaled(16, scale), scaled(16, scale)));
    setUniformItemSizes(true);
    // A folder list longer than the box must be reachable without a mouse wheel.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Opening re-reads the list, which must not happen inside the view's own input handling.
    connect(this, &QListWidget::currentRowChanged, this, &DirectoryListBox::openHighlighted,
            Qt::QueuedConnection);
    connect(this, &QListWidget::activated, this, &DirectoryListBox::openHighlighted,
            Qt::QueuedConnection);

    directory_ = currentFolder();
    if (directory_.empty()) {
        directory_ = "/";
    }
    std::vector<std::string> subfolders;
    // Unlike setDirectory, the result code is not checked here.
    listSubfolders(directory_, subfolders);
    showEntries(std::move(subfolders));
}

void DirectoryListBox::setDirectory(const std::string& path) {
    // No read and no changed when the path is the one shown, which also covers clicking the shown
    // folder's own entry.
    if (path == directory_) {
        return;
    }
    std::vector<std::string> subfolders;
    // A nonzero code is a failure; throwing here leaves directory_ and the entries as they were.
    if (const int code = listSubfolders(path, subfolders)) {
        throw IoException(code);
    }
    directory_ = path;
    showEntries(std::move(subfolders));
    emit changed();
}

char DirectoryListBox::Drive() const {
    const ::Drive* drive = driveHolding(drives_, directory_);
    return drive != nullptr ? drive->letter : '\0';
}

void DirectoryListBox::setDrive(char letter) {
    // Going through unsigned char keeps toupper defined for bytes above 127; 'c' becomes 'C'.
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Nothing happens when the drive is current, even if the shown folder lies below its root.
    if (wanted == Drive()) {
        return;
    }
    const ::Drive* drive = drives_.find(wanted);
    if (drive == nullptr) {
        throw IoException(ResultCode::FileNotFound);
    }
    setDirectory(drive->mountPath);
}

void DirectoryListBox::openHighlighted() {
    const QListWidgetItem* highlighted = currentItem();
    if (highlighted == nullptr) {
        return;
    }
    // Stored as bytes, so a path that is not valid UTF-8 comes back unchanged.
    const std::string path = highlighted->data(PathRole).toByteArray().toStdString();
    runHandler([this, &path] { setDirectory(path); });
}

void DirectoryListBox::showEntries(std::vector<std::string> subfolders) {
    // Blocks currentRowChanged while clearing, refilling and setting the row, which would
    // otherwise queue another open.
    const QSignalBlocker quiet(this);
    clear();
    const std::string root = rootOf(drives_, directory_);
    const std::vector<std::string> chain = folderChain(root, directory_);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const std::string& folder : chain) {
        const QString name = depth == 0 ? rootName(root) : QString::fromStdString(leafName(folder));
        addEntry(folder, name, depth++, open);
    }
    sortIgnoringCase(subfolders);
    for (const std::string& name : subfolders) {
        // depth now equals chain.size(), one deeper than the shown folder.
        addEntry(childPath(directory_, name), QString::fromStdString(name), depth, closed);
    }
    // Highlights the shown folder, the chain's last entry. Root "/media/stick" with path
    // "/media/stick/a" gives row 1.
    setCurrentRow(static_cast<int>(chain.size()) - 1);
}

void DirectoryListBox::addEntry(const std::string& path, const QString& name, int depth,
                                const QIcon& icon) {
    auto* item = new QListWidgetItem(icon, name, this);
    item->setData(PathRole, QByteArray::fromStdString(path));
    item->setData(ListItemDelegate::IndentRole, depth);
}

QString DirectoryListBox::rootName(const std::string& root) const {
    const ::Drive* drive = drives_.findByMountPath(root);
    // Falls back to the root path itself when no drive has that mount path.
    return QString::fromStdString(drive != nullptr ? drive->displayName : root).trimmed();
}
