/*
 * Rasterises a MapScene through paintScene at a uniform scale, and encodes the result as PNG
 * bytes.
 */
#include "SceneImage.h"

#include "ScenePainter.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

QImage sceneImage(const MapScene& scene, double scale) {
    // Sizes round up, so width 100.2 at scale 2 gives 201 pixels and no edge is cut off.
    QImage image(static_cast<int>(std::ceil(scene.width * scale)),
                 static_cast<int>(std::ceil(scene.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintScene(painter, scene);
    return image;
}

QByteArray scenePng(const MapScene& scene, double scale) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sceneImage(scene, scale).save(&buffer, "png");
    return bytes;
}
