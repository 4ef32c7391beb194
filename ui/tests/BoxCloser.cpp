/*
 * A test helper that checks every 5 ms for an open modal message box. It records the box's title,
 * texts, icon, buttons and every label's shown text in seen, then clicks the requested answer, or
 * the default button when the box lacks that answer.
 */
#include "BoxCloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {

QString shownText(const QLabel& label) {
    // Decides as QLabel does whether the text is rich, with AutoText counting as rich only when Qt
    // guesses so. Rich text is reduced to the plain text a user reads.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich) {
        return label.text();
    }
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

} // namespace

BoxCloser::BoxCloser(QMessageBox::StandardButton answer) : answer_(answer) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeOpenBox(); });
    timer_.start();
}

void BoxCloser::closeOpenBox() {
    // Only message boxes are answered; when no modal window is open, or it is some other window,
    // the tick does nothing.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) {
        return;
    }
    QStringList shown;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        shown << shownText(*label);
    }
    seen.append({box->windowTitle(), box->text(), box->informativeText(), box->icon(),
                 box->standardButtons(), shown});
    QAbstractButton* button = box->button(answer_);
    if (button == nullptr) {
        button = box->defaultButton();
    }
    QTest::mouseClick(button, Qt::LeftButton);
}
