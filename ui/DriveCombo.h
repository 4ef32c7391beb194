#pragma once

#include "platform/DriveTable.h"

#include <QComboBox>

// The drive selector: every drive of the table, with the icon theme's icon for its kind and its
// display name. The first entry is highlighted at start, but no drive is chosen until the user
// picks one. The drives shown can be replaced while the window is open.
class DriveCombo : public QComboBox {
    Q_OBJECT
public:
    DriveCombo(const DriveTable& drives, double scale, QWidget* parent = nullptr);

    // The chosen drive's letter; '\0' until the user picks an entry.
    char Drive() const { return drive_; }
    // Chooses the entry at index as a pick by the user does, and raises changed; also when
    // that drive is chosen already.
    void pick(int index);
    // Shows the drives of table instead, raising no change. The entry of chosen is highlighted
    // and chosen; with '\0' the first entry is highlighted and no drive is chosen, as at start.
    void setDrives(const DriveTable& drives, char chosen);

signals:
    void changed();

private:
    char drive_ = '\0';
};
