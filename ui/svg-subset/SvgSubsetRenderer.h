#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

// Draws the part of SVG the drive maps are made of, with QPainter: an svg element with a view box,
// groups, rectangles, lines and text, styled by presentation attributes (fill, fill-opacity,
// stroke, stroke-width, stroke-dasharray, font-family, font-size, font-weight, text-anchor) that
// groups pass on. Other elements are left out. Its interface is the part of Qt SVG's
// QSvgRenderer that the window uses.
class SvgSubsetRenderer {
public:
    SvgSubsetRenderer() = default;
    explicit SvgSubsetRenderer(const QByteArray& svg);

    // False, with nothing to draw, when svg is no well-formed SVG document.
    bool load(const QByteArray& svg);
    bool isValid() const { return valid_; }
    QRectF viewBoxF() const { return viewBox_; }
    // The document's width and height, else its view box's.
    QSize defaultSize() const { return size_; }
    // Draws the view box stretched over bounds, or over the painter's whole device.
    void render(QPainter* painter, const QRectF& bounds) const;
    void render(QPainter* painter) const;

    struct Style {
        QColor fill = Qt::black;
        QColor stroke = Qt::transparent;
        qreal strokeWidth = 1;
        QList<qreal> dashes;
        QFont font;
        Qt::Alignment anchor = Qt::AlignLeft;
    };
    struct Shape {
        enum Kind { Rect, Line, Text } kind;
        Style style;
        QRectF rect;
        QLineF line;
        QString text;
    };

private:
    bool parse(const QByteArray& svg);
    void draw(QPainter& painter, const Shape& shape) const;

    bool valid_ = false;
    QRectF viewBox_;
    QSize size_;
    std::vector<Shape> shapes_;
};
