#pragma once

#include "map/MapScene.h"

#include <QByteArray>
#include <QImage>

// The scene painted on an image scale times its own size. Needs a QGuiApplication.
QImage sceneImage(const MapScene& scene, double scale);

// That image as a PNG file's bytes.
QByteArray scenePng(const MapScene& scene, double scale);
