/*
 * Keeps its own copy of the scene given to setScene, asks Qt to repaint, and paints the scene
 * scaled uniformly and centred in whatever size the widget has.
 */
#include "MapPicture.h"

#include "mappaint/ScenePainter.h"

#include <QPainter>
#include <cmath>

MapPicture::MapPicture(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 90);
}

void MapPicture::setScene(MapScene scene) {
    scene_ = std::move(scene);
    update();
}

QSize MapPicture::pictureSize() const {
    return {static_cast<int>(std::ceil(scene_.width)), static_cast<int>(std::ceil(scene_.height))};
}

// At the largest scale that fits the widget, centred in it.
void MapPicture::paintEvent(QPaintEvent*) {
    // An empty scene paints nothing, which also keeps the scale below from dividing by zero.
    if (scene_.width <= 0 || scene_.height <= 0) {
        return;
    }
    // The smaller ratio keeps proportions: a 200×100 scene in a 400×400 widget gets scale 2, is
    // drawn 400×200 and shifted 100 down.
    const double scale = std::min(width() / scene_.width, height() / scene_.height);
    QPainter painter(this);
    painter.translate((width() - scene_.width * scale) / 2, (height() - scene_.height * scale) / 2);
    painter.scale(scale, scale);
    paintScene(painter, scene_);
}
