/*
 * A widget that keeps an SVG's bytes and a renderer for them. It repaints whenever it is given a
 * new picture, drawing it in the largest centred rectangle of its proportions.
 */
#include "SvgPicture.h"

#include <QPainter>

SvgPicture::SvgPicture(QWidget* parent) : QWidget(parent) {
    setMinimumSize(160, 90);
}

bool SvgPicture::setSvg(const QByteArray& svg) {
    // The bytes are kept even when they fail to load, so svg() returns whatever was last given.
    svg_ = svg;
    const bool loaded = renderer_.load(svg_);
    update();
    return loaded;
}

void SvgPicture::paintEvent(QPaintEvent*) {
    if (!renderer_.isValid()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer_.render(&painter, fittedRect());
}

// The largest rectangle of the picture's proportions that fits the widget, centred in it.
QRectF SvgPicture::fittedRect() const {
    const QSizeF picture = renderer_.viewBoxF().size();
    if (picture.isEmpty()) {
        return rect();
    }
    const QSizeF fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    // A 200×100 picture in a 400×400 widget fits as 400×200 at (0, 100).
    return {QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted};
}
