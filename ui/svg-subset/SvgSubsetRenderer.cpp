/*
 * Parses a limited SVG into a flat list of shapes and paints them with QPainter. parse reads the
 * XML once and keeps a stack of styles, so each element inherits its ancestors' presentation
 * attributes. It records each rect, line and text with the style in force. load empties everything
 * when parsing fails. render maps the view box onto the target rectangle and draws the shapes in
 * document order, so later ones paint over earlier ones.
 */
#include "SvgSubsetRenderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <stack>

namespace {

using Style = SvgSubsetRenderer::Style;
using Shape = SvgSubsetRenderer::Shape;

qreal number(const QXmlStreamAttributes& attributes, const char* name) {
    // An attribute that is missing or does not parse reads as 0.
    return attributes.value(QLatin1String(name)).toDouble();
}

QColor paint(QStringView value) {
    // none becomes a fully transparent colour, which draw treats as no outline on a rectangle.
    return value == u"none" ? QColor(Qt::transparent) : QColor::fromString(value);
}

QList<qreal> numbers(QStringView text) {
    QList<qreal> values;
    // Spaces and commas both separate values, and a run of them counts once, so "0, 0 ,10 20"
    // gives 0, 0, 10, 20.
    for (const QStringView part : text.split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts)) {
        values.append(part.toDouble());
    }
    return values;
}

// The element's own presentation attributes over what its parent passes on.
Style styled(Style style, const QXmlStreamAttributes& attributes) {
    // Attributes apply in the order they appear. A fill-opacity written before fill is therefore
    // overwritten by the alpha that fill's colour brings.
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name();
        const QStringView value = attribute.value();
        if (name == u"fill") {
            style.fill = paint(value);
        } else if (name == u"fill-opacity") {
            style.fill.setAlphaF(static_cast<float>(value.toDouble()));
        } else if (name == u"stroke") {
            style.stroke = paint(value);
        } else if (name == u"stroke-width") {
            style.strokeWidth = value.toDouble();
        } else if (name == u"stroke-dasharray") {
            style.dashes = numbers(value);
        } else if (name == u"font-family") {
            style.font.setFamilies(value.toString().split(','));
            style.font.setStyleHint(QFont::SansSerif);
        } else if (name == u"font-size") {
            // The pixel size is rounded, so a font-size of 12.5 gives 13.
            style.font.setPixelSize(qRound(value.toDouble()));
        } else if (name == u"font-weight") {
            style.font.setBold(value == u"bold");
        } else if (name == u"text-anchor") {
            // Any value other than middle or end, start included, anchors the text at its left.
            style.anchor = value == u"middle" ? Qt::AlignHCenter
                           : value == u"end"  ? Qt::AlignRight
                                              : Qt::AlignLeft;
        }
    }
    return style;
}

} // namespace

SvgSubsetRenderer::SvgSubsetRenderer(const QByteArray& svg) {
    load(svg);
}

bool SvgSubsetRenderer::load(const QByteArray& svg) {
    shapes_.clear();
    // A failed parse may already have collected some shapes, so they are cleared again.
    valid_ = parse(svg);
    if (!valid_) {
        shapes_.clear();
        viewBox_ = {};
        size_ = {};
    }
    return valid_;
}

bool SvgSubsetRenderer::parse(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    // The first element must be svg; otherwise the whole document is rejected.
    if (!xml.readNextStartElement() || xml.name() != u"svg") {
        return false;
    }
    const QXmlStreamAttributes root = xml.attributes();
    const QList<qreal> box = numbers(root.value(QLatin1String("viewBox")));
    const QSizeF size(number(root, "width"), number(root, "height"));
    // Without exactly four viewBox numbers, the view box is width by height at the origin. For
    // example, width 300 and height 150 give (0, 0, 300, 150).
    viewBox_ = box.size() == 4 ? QRectF(box[0], box[1], box[2], box[3]) : QRectF(QPointF(), size);
    // An empty width or height takes the view box's size instead, and toSize rounds any fractions.
    size_ = (size.isEmpty() ? viewBox_.size() : size).toSize();
    Style base;
    base.font.setPixelSize(16);
    std::stack<Style> styles;
    // The root's own attributes form the bottom of the stack, so every element inherits from them.
    styles.push(styled(base, root));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Every element except text pushes a style, so each end tag pops exactly one. This
            // holds for self-closing ones too, since the reader reports a start and an end for
            // them. The svg end tag pops the root's style.
            styles.pop();
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        // The element's style is built on its parent's, which is still on top of the stack.
        const Style style = styled(styles.top(), attributes);
        const QStringView name = xml.name();
        if (name == u"rect") {
            shapes_.push_back({Shape::Rect,
                               style,
                               {number(attributes, "x"), number(attributes, "y"),
                                number(attributes, "width"), number(attributes, "height")},
                               {},
                               {}});
        } else if (name == u"line") {
            shapes_.push_back({Shape::Line,
                               style,
                               {},
                               {number(attributes, "x1"), number(attributes, "y1"),
                                number(attributes, "x2"), number(attributes, "y2")},
                               {}});
        } else if (name == u"text") {
            const QPointF at(number(attributes, "x"), number(attributes, "y"));
            // Reading the text consumes the element's end.
            shapes_.push_back(
                {Shape::Text, style, QRectF(at, QSizeF()), {}, xml.readElementText()});
            continue;
        }
        // Groups and unknown elements reach this push, so their attributes pass to their children,
        // though they draw nothing themselves.
        styles.push(style);
    }
    // A malformed document fails even when shapes were collected before the error.
    return !xml.hasError();
}

void SvgSubsetRenderer::render(QPainter* painter) const {
    render(painter, painter->viewport());
}

void SvgSubsetRenderer::render(QPainter* painter, const QRectF& bounds) const {
    // An empty view box would mean dividing by zero in the scale below.
    if (!valid_ || viewBox_.isEmpty()) {
        return;
    }
    painter->save();
    // The order matters: move to the bounds, scale view box units to them, then shift the view
    // box's origin to zero. A view box of 0 0 100 50 drawn in 200×100 scales by 2 both ways;
    // proportions are not kept here.
    painter->translate(bounds.topLeft());
    painter->scale(bounds.width() / viewBox_.width(), bounds.height() / viewBox_.height());
    painter->translate(-viewBox_.topLeft());
    for (const Shape& shape : shapes_) {
        draw(*painter, shape);
    }
    painter->restore();
}

void SvgSubsetRenderer::draw(QPainter& painter, const Shape& shape) const {
    const Style& style = shape.style;
    // SVG ends lines flat (butt) unless told otherwise.
    QPen pen(style.stroke, style.strokeWidth, Qt::SolidLine, Qt::FlatCap);
    if (!style.dashes.isEmpty() && style.strokeWidth > 0) {
        QList<qreal> dashes;
        for (const qreal dash : style.dashes) {
            // Qt measures dashes in pen widths and SVG in user units, so each length is divided by
            // the stroke width. For example, a dasharray of 4 2 at width 2 becomes 2 1.
            dashes.append(dash / style.strokeWidth);
        }
        pen.setDashPattern(dashes);
    }
    switch (shape.kind) {
    case Shape::Rect:
        // A transparent stroke gives a rectangle no outline at all, while lines always take the
        // pen.
        painter.setPen(style.stroke.alpha() == 0 ? QPen(Qt::NoPen) : pen);
        painter.setBrush(style.fill);
        painter.drawRect(shape.rect);
        break;
    case Shape::Line:
        painter.setPen(pen);
        painter.drawLine(shape.line);
        break;
    case Shape::Text: {
        painter.setFont(style.font);
        // Text is painted in the fill colour, since SVG fills glyphs.
        painter.setPen(style.fill);
        const qreal width =
            QFontMetricsF(style.font, painter.device()).horizontalAdvance(shape.text);
        const qreal shift = style.anchor == Qt::AlignHCenter ? width / 2
                            : style.anchor == Qt::AlignRight ? width
                                                             : 0;
        // y is the baseline. For middle the text moves left by half its width, and for end by all
        // of it.
        painter.drawText(shape.rect.topLeft() - QPointF(shift, 0), shape.text);
        break;
    }
    }
}
