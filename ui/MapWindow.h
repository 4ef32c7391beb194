#pragma once

#include "map/DriveMap.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
class MapPicture;

// Where the map window takes what it shows and saves.
struct MapSource {
    std::function<MapSubject()> subject; // the last run, or the one going on
    std::function<std::string()> report; // the JSON report of the last run, once it has ended
};

// A window of its own showing the drive map of the main window's last or current run, redrawn
// while it is open and follows a run, in the colours of the window's palette. It can save the
// picture as SVG or PNG and, once the run has ended, its JSON report; a file that cannot be
// written goes to the application's error box.
class MapWindow : public QWidget {
    Q_OBJECT
public:
    // How often the picture follows a run.
    static constexpr int RedrawMilliseconds = 500;

    explicit MapWindow(MapSource source, QWidget* parent = nullptr);

    // Draws the map again from its subject.
    void refresh();
    // While a run goes on the map is drawn again every RedrawMilliseconds; once it has ended,
    // once more.
    void follow(bool runGoing);
    QString heading() const;
    const MapScene& shownScene() const;
    MapTheme theme() const;
    // Sizes the window to show the whole picture within available (a screen's room for
    // windows), as large as it fits up to twice its own size, and moves it there.
    void fitWithin(const QRect& available);

    // Write the map shown (PNG when the name ends in .png, SVG when in .svg, either case) and
    // the run's report; they throw ExplainedError when the file cannot be written, or the
    // picture's name ends otherwise.
    void savePictureAs(const QString& path) const;
    void saveReportAs(const QString& path) const;

    QPushButton* SavePictureButton = nullptr;
    QPushButton* SaveReportButton = nullptr; // enabled once the run has ended

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askWhereToSave(const QString& caption, const QStringList& filters,
                        void (MapWindow::*save)(const QString&) const);

    MapSource source_;
    QLabel* header_ = nullptr;
    MapPicture* picture_ = nullptr;
    QTimer redraw_;
    bool runGoing_ = false;
    bool fitted_ = false;
};
