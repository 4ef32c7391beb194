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

// Closes every message box that opens while it lives, as a user clicking OK, and keeps what each
// said.
class BoxCloser {
public:
    BoxCloser();
    QList<SeenBox> seen;

private:
    void closeOpenBox();
    QTimer timer_;
};
