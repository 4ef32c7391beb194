/*
 * Paints each item of a MapScene in order, so later items cover earlier ones, passing rectangles,
 * lines and text through std::visit to one overload per shape. Text is placed with the same
 * metrics drawnText reports.
 */
#include "ScenePainter.h"

#include "MapFonts.h"

#include <QPainter>

namespace {

QColor colourOf(const std::string& name) {
    return QColor(QString::fromStdString(name));
}

void paint(QPainter& painter, const SceneRect& rect) {
    // With no pen, the rectangle is filled exactly to its bounds, with no outline.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourOf(rect.fill));
    painter.drawRect(QRectF(rect.x, rect.y, rect.width, rect.height));
}

void paint(QPainter& painter, const SceneLine& line) {
    // Flat caps keep the stroke from reaching past its end points.
    QPen pen(colourOf(line.colour), line.width, Qt::SolidLine, Qt::FlatCap);
    if (line.dashed) {
        // Dashes of 6 and gaps of 4, in units of the pen's width.
        pen.setDashPattern({6 / line.width, 4 / line.width});
    }
    painter.setPen(pen);
    painter.drawLine(QLineF(line.x1, line.y1, line.x2, line.y2));
}

void paint(QPainter& painter, const SceneText& text) {
    const QString shown = QString::fromStdString(text.text);
    const double scale = text.size / DrawnTextSize;
    const double width = drawnText(shown, text.size, text.bold).width;
    // The anchor picks which point of the measured width sits at x: with width 40 and x 100,
    // Middle starts at 80 and End at 60.
    const double x = text.anchor == TextAnchor::Start    ? text.x
                     : text.anchor == TextAnchor::Middle ? text.x - width / 2
                                                         : text.x - width;
    painter.save();
    painter.translate(x, text.y);
    painter.scale(scale, scale);
    painter.setFont(mapFont(DrawnTextSize, text.bold));
    painter.setPen(colourOf(text.colour));
    painter.drawText(QPointF(0, 0), shown);
    painter.restore();
}

} // namespace

void paintScene(QPainter& painter, const MapScene& scene) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SceneItem& item : scene.items) {
        std::visit([&painter](const auto& shape) { paint(painter, shape); }, item.shape);
    }
    painter.restore();
}
