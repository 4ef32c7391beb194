#pragma once

#include "map/MapScene.h"

#include <QWidget>

// Shows a drive map's scene as large as the widget allows, keeping its proportions, so that its
// text stays legible however the window is sized.
class MapPicture : public QWidget {
    Q_OBJECT
public:
    explicit MapPicture(QWidget* parent = nullptr);

    // Shows scene from now on.
    void setScene(MapScene scene);
    const MapScene& scene() const { return scene_; }
    // The picture's own size.
    QSize pictureSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MapScene scene_;
};
