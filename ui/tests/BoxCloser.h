#pragma once

#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// What an error box said, read and closed with OK from a timer while it is open.
struct SeenBox {
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList shown; // the texts of the box as they show, markup taken as markup
};

// Closes every message box that opens while it lives, as a user clicking answer (OK, or where
// the box has no such button its default one), and keeps what each said.
class BoxCloser {
public:
    explicit BoxCloser(QMessageBox::StandardButton answer = QMessageBox::Ok);
    QList<SeenBox> seen;

private:
    void closeOpenBox();
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};
