#include "SaveFiles.h"

#include "ExplainedError.h"

#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

namespace {

[[noreturn]] void notSaved(const QString& path, const QString& reason) {
    throw ExplainedError("Could not save \"" + path.toStdString() + "\"", reason.toStdString());
}

} // namespace

void saveText(const QString& path, std::string_view text) {
    // Written beside and renamed over, so that a failure never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        notSaved(path, file.errorString());
    }
}

void savePng(const QString& path, std::string_view svg, QSize size) {
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    QImageWriter writer(path, "png");
    if (!writer.write(image)) {
        notSaved(path, writer.errorString());
    }
}
