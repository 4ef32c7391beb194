#include "SaveFiles.h"

#include "ExplainedError.h"

#include <QSaveFile>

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
