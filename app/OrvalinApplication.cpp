/*
 * Catches any exception that escapes event delivery and shows it in a modal error box captioned
 * with the title made from the executable's path, then returns what delivery reported. An
 * exception kept for takeHandlerException is rethrown after delivery, so it reaches the same
 * boxes. Locale change events run the registered handler before the base class handles them.
 */
#include "OrvalinApplication.h"

#include "ApplicationTitle.h"
#include "engine/IoException.h"
#include "ui/ExplainedError.h"
#include "ui/HandlerExceptions.h"
#include "ui/PlainText.h"

#include <QMessageBox>

#include <exception>
#include <utility>

OrvalinApplication::OrvalinApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(applicationTitle(applicationFilePath())) {}

void OrvalinApplication::setLocaleChangeHandler(std::function<void()> handler) {
    localeChanged_ = std::move(handler);
}

bool OrvalinApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    try {
        handled = QApplication::notify(receiver, event);
        // Checked after every delivery, so a kept exception shows at the next delivered event,
        // even one unrelated to where it arose.
        if (std::exception_ptr error = takeHandlerException()) {
            std::rethrow_exception(error);
        }
    } catch (const ExplainedError& error) {
        showErrorBox(error.what(), error.reason());
    } catch (const std::exception& error) {
        showErrorBox(error.what());
    } catch (...) {
        // An unknown exception has no text, so an empty description is passed.
        showErrorBox({});
    }
    return handled;
}

bool OrvalinApplication::event(QEvent* event) {
    if (event->type() == QEvent::LocaleChange && localeChanged_) {
        localeChanged_();
    }
    return QApplication::event(event);
}

void OrvalinApplication::showErrorBox(std::string_view what, const std::string& reason) {
    QMessageBox box(QMessageBox::Critical, title_, QString::fromStdString(errorMessageText(what)),
                    QMessageBox::Ok, activeWindow());
    // What failed may name a drive's folder, which must show as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(asPlainText(QString::fromStdString(reason)));
    box.exec();
}
