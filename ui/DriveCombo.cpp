/*
 * The combo lists each drive with an icon, its trimmed name, its letter as item data and its mount
 * path as tooltip. drive_ holds the user's choice apart from the highlighted index. User picks
 * arrive through activated at pick, which sets drive_ and raises changed. setDrives rebuilds the
 * entries without raising changed.
 */
#include "DriveCombo.h"

#include "PlainText.h"

#include <QStyle>

#include <cmath>

namespace {

constexpr int VisibleEntries = 8;
constexpr int IconSide = 16;

// The icon theme's icon for the kind of drive, or the style's own where the theme has none.
QIcon iconFor(DriveKind kind, const QStyle& style) {
    switch (kind) {
    case DriveKind::Removable:
        return QIcon::fromTheme("drive-removable-media",
                                style.standardIcon(QStyle::SP_DriveFDIcon));
    case DriveKind::Optical:
        return QIcon::fromTheme("drive-optical", style.standardIcon(QStyle::SP_DriveCDIcon));
    case DriveKind::Network:
        return QIcon::fromTheme("folder-remote", style.standardIcon(QStyle::SP_DriveNetIcon));
    case DriveKind::Fixed:
        break;
    }
    // Fixed drives fall through to the hard-disk icon.
    return QIcon::fromTheme("drive-harddisk", style.standardIcon(QStyle::SP_DriveHDIcon));
}

} // namespace

DriveCombo::DriveCombo(const DriveTable& drives, double scale, QWidget* parent)
    : QComboBox(parent) {
    // 16 at scale 1.25 gives 20 pixels a side.
    const int side = static_cast<int>(std::lround(IconSide * scale));
    setIconSize(QSize(side, side));
    setMaxVisibleItems(VisibleEntries);
    setDrives(drives, '\0');
    // QComboBox raises activated only for user actions, not for setCurrentIndex.
    connect(this, &QComboBox::activated, this, &DriveCombo::pick);
}

void DriveCombo::setDrives(const DriveTable& drives, char chosen) {
    clear();
    for (const ::Drive& drive : drives.drives()) {
        addItem(iconFor(drive.kind, *style()), QString::fromStdString(drive.displayName).trimmed(),
                QChar::fromLatin1(drive.letter));
        setItemData(count() - 1, asPlainText(QString::fromStdString(drive.mountPath)),
                    Qt::ToolTipRole);
    }
    // findData gives -1 when the new table lacks the letter; then no drive is chosen and the first
    // entry is highlighted.
    const int chosenIndex = chosen != '\0' ? findData(QChar::fromLatin1(chosen)) : -1;
    drive_ = chosenIndex >= 0 ? chosen : '\0';
    setCurrentIndex(chosenIndex >= 0 ? chosenIndex : (count() > 0 ? 0 : -1));
}

void DriveCombo::pick(int index) {
    // Out-of-range indices, including -1, are ignored.
    if (index < 0 || index >= count()) {
        return;
    }
    setCurrentIndex(index);
    drive_ = static_cast<char>(itemData(index).toChar().toLatin1());
    emit changed();
}
