#pragma once

#include "DriveMap.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class SvgPicture;

// A window of its own showing the drive map of the main window's last or current run, redrawn
// while it is open and follows a run, in the colours of the window's palette. It can save the
// picture as SVG or PNG; a file that cannot be written goes to the application's error box.
class MapWindow : public QWidget {
    Q_OBJECT
public:
    // How often the picture follows a run.
    static constexpr int RedrawMilliseconds = 500;

    // subject gives the last run, or the one going on.
    explicit MapWindow(std::function<MapSubject()> subject, QWidget* parent = nullptr);

    // Draws the map again from its subject.
    void refresh();
    // While a run goes on the map is drawn again every RedrawMilliseconds; once it has ended,
    // once more.
    void follow(bool runGoing);
    QString heading() const;
    const QByteArray& shownSvg() const;
    MapTheme theme() const;

    // Writes the map shown: PNG when the name ends in .png, else SVG. Throws ExplainedError when
    // the file cannot be written.
    void savePictureAs(const QString& path) const;

    QPushButton* SavePictureButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askWhereToSave(const QString& caption, const QStringList& filters,
                        void (MapWindow::*save)(const QString&) const);

    std::function<MapSubject()> subject_;
    QLabel* header_ = nullptr;
    SvgPicture* picture_ = nullptr;
    std::string drawn_;
    QTimer redraw_;
    bool runGoing_ = false;
};
