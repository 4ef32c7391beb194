#pragma once

#include <QByteArray>
#include <QSvgRenderer>
#include <QWidget>

// Shows an SVG picture as large as the widget allows, keeping its proportions, so that its text
// stays legible however the window is sized.
class SvgPicture : public QWidget {
    Q_OBJECT
public:
    explicit SvgPicture(QWidget* parent = nullptr);

    // Shows svg from now on; false when it is not an SVG picture (nothing is then shown).
    bool setSvg(const QByteArray& svg);
    const QByteArray& svg() const { return svg_; }
    // The picture's own size, from its view box.
    QSize pictureSize() const { return renderer_.defaultSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF fittedRect() const;

    QByteArray svg_;
    QSvgRenderer renderer_;
};
