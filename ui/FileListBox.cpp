/*
 * Names from listFiles are sorted by sortIgnoringCase and shown as plain items. setDirectory reads
 * first and replaces directory_ and the items only on success, so a failed read throws and leaves
 * the list as it was.
 */
#include "FileListBox.h"

#include "FolderPaths.h"
#include "ListItemDelegate.h"
#include "engine/IoException.h"
#include "platform/Folders.h"

#include <cmath>

namespace {

constexpr int ItemHeight = 13;

} // namespace

FileListBox::FileListBox(double scale, QWidget* parent) : QListWidget(parent) {
    setItemDelegate(
        new ListItemDelegate(static_cast<int>(std::lround(ItemHeight * scale)), 0, this));
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    directory_ = currentFolder();
    std::vector<std::string> names;
    // directory_ keeps the current folder even when it could not be read, so a later setDirectory
    // with that same path returns without reading.
    if (!directory_.empty() && listFiles(directory_, names) == 0) {
        showFiles(std::move(names));
    }
}

void FileListBox::setDirectory(const std::string& path) {
    if (path == directory_) {
        return;
    }
    std::vector<std::string> names;
    if (const int code = listFiles(path, names)) {
        throw IoException(code);
    }
    directory_ = path;
    showFiles(std::move(names));
}

void FileListBox::Refresh() {
    viewport()->update();
}

void FileListBox::showFiles(std::vector<std::string> names) {
    clear();
    sortIgnoringCase(names);
    for (const std::string& name : names) {
        addItem(QString::fromStdString(name));
    }
}
