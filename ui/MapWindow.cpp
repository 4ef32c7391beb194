/*
 * Builds a separate top-level window around a MapPicture whose scene, heading and report all come
 * from the MapSource callbacks. refresh pulls a fresh subject at construction, on show, on palette
 * change, from follow, and on every timer tick. The timer runs only while a run is followed and
 * the window is visible: hideEvent stops it and showEvent restarts it. Saving opens a file dialog
 * that does not block, and the chosen path goes to savePictureAs or saveReportAs inside
 * runHandler.
 */
#include "MapWindow.h"

#include "ExplainedError.h"
#include "FormTexts.h"
#include "HandlerExceptions.h"
#include "MapPicture.h"
#include "SaveFiles.h"
#include "map/SceneSvg.h"
#include "mappaint/SceneImage.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// A PNG is drawn at twice the picture's own size, sharp on a high-resolution screen too.
constexpr int PngScale = 2;

} // namespace

MapWindow::MapWindow(MapSource source, QWidget* parent)
    : QWidget(parent, Qt::Window), source_(std::move(source)) {
    setWindowTitle(QString("Drive map - ") + WindowCaption);
    header_ = new QLabel(this);
    // Plain text keeps a heading that contains markup-like characters, such as a mount path, from
    // being rendered as rich text.
    header_->setTextFormat(Qt::PlainText);
    header_->setWordWrap(true);
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    picture_ = new MapPicture(this);
    SavePictureButton = new QPushButton("Save &picture...", this);
    SaveReportButton = new QPushButton("Save &report...", this);
    SaveReportButton->setToolTip("Saves the run's report in JSON, as orvalin-cli --report writes "
                                 "it for one drive.");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SavePictureButton);
    buttons->addWidget(SaveReportButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(picture_, 1);
    layout->addLayout(buttons);
    // The picture at its own size, where its text reads best.
    resize(984, 640);

    connect(SavePictureButton, &QPushButton::clicked, this, [this] {
        askWhereToSave("Save the drive map", {"SVG picture (*.svg)", "PNG image (*.png)"},
                       &MapWindow::savePictureAs);
    });
    connect(SaveReportButton, &QPushButton::clicked, this, [this] {
        askWhereToSave("Save the run's report", {"JSON report (*.json)"}, &MapWindow::saveReportAs);
    });
    connect(&redraw_, &QTimer::timeout, this, &MapWindow::refresh);
    redraw_.setInterval(RedrawMilliseconds);
    // Refreshing here gives the picture and the report button's state a value before the window is
    // first shown.
    refresh();
}

void MapWindow::refresh() {
    const MapSubject subject = source_.subject();
    MapScene scene = driveMapScene(subject, theme());
    // The scene is replaced only when it differs, so a tick during which the run has not moved on
    // causes no repaint.
    if (scene != picture_->scene()) {
        picture_->setScene(std::move(scene));
    }
    header_->setText(QString::fromStdString(subject.heading));
    SaveReportButton->setEnabled(subject.result != nullptr);
}

QString MapWindow::heading() const {
    return header_->text();
}

const MapScene& MapWindow::shownScene() const {
    return picture_->scene();
}

void MapWindow::fitWithin(const QRect& available) {
    const QRect frame = frameGeometry();
    // Each margin is the gap between the frame and the client area; all four are zero until a
    // window manager has framed the window.
    const QMargins framed(geometry().left() - frame.left(), geometry().top() - frame.top(),
                          frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    // Before a window manager has framed the window: room for a title bar and borders.
    const QMargins decoration = framed.isNull() ? QMargins(4, 32, 4, 4) : framed;
    const QSize room = available.size().shrunkBy(decoration);
    // Activating the layout first makes the sizes below reflect the current layout.
    layout()->activate();
    // The space that the header, buttons and margins take outside the picture.
    const QSize around = size() - picture_->size();
    const QSizeF picture = picture_->pictureSize();
    // For example, a picture of 800×400 with 1000×800 to spare is capped at 1600×800, giving
    // 1000×800, and kept at 2:1 this becomes 1000×500.
    const QSize fitted =
        picture.scaled((room - around).boundedTo(picture_->pictureSize() * 2), Qt::KeepAspectRatio)
            .toSize();
    // Bounding by room again catches a layout whose fixed parts alone would push the window past
    // the available area.
    resize((fitted + around).boundedTo(room));
    // A framed window is moved by its frame's corner, one not yet framed by its own.
    const QSize spare = room - size();
    const QPoint inside = framed.isNull() ? QPoint(decoration.left(), decoration.top()) : QPoint();
    move(available.topLeft() + inside + QPoint(spare.width() / 2, spare.height() / 2));
}

// Dark when the palette's background is darker than its text, as dark desktop themes make it.
MapTheme MapWindow::theme() const {
    // Lightness runs from 0 to 255, so the comparison picks a theme without any fixed threshold.
    return palette().color(QPalette::Window).lightness() <
                   palette().color(QPalette::WindowText).lightness()
               ? MapTheme::Dark
               : MapTheme::Light;
}

void MapWindow::savePictureAs(const QString& path) const {
    // The suffix is compared without regard to case, and any name that ends in neither suffix
    // throws.
    if (path.endsWith(".png", Qt::CaseInsensitive)) {
        const QByteArray png = scenePng(picture_->scene(), PngScale);
        saveText(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    } else if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        saveText(path, sceneSvg(picture_->scene()));
    } else {
        throw ExplainedError("Could not save \"" + path.toStdString() + "\"",
                             "a picture's name ends in .svg or .png");
    }
}

void MapWindow::saveReportAs(const QString& path) const {
    saveText(path, source_.report());
}

void MapWindow::follow(bool runGoing) {
    runGoing_ = runGoing;
    // A hidden window does not start the timer; showEvent starts it later if runGoing_ is still
    // set.
    if (runGoing_ && isVisible()) {
        redraw_.start();
    } else {
        redraw_.stop();
    }
    // When a run ends this refresh draws its final state once, since the timer no longer does.
    refresh();
}

void MapWindow::showEvent(QShowEvent* event) {
    refresh();
    // Fitting happens only on the first show that has a screen, so a size or position the user
    // chose later survives hiding and showing.
    if (!fitted_ && screen() != nullptr) {
        fitted_ = true;
        fitWithin(screen()->availableGeometry());
    }
    if (runGoing_) {
        redraw_.start();
    }
    QWidget::showEvent(event);
}

void MapWindow::hideEvent(QHideEvent* event) {
    redraw_.stop();
    QWidget::hideEvent(event);
}

void MapWindow::changeEvent(QEvent* event) {
    // The theme is derived from the palette, so a change of desktop colours redraws the map in the
    // matching theme.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

// The dialog is modal to this window only and does not wait, so a run going on in the main
// window keeps running, and Abort and Quit stay within reach.
void MapWindow::askWhereToSave(const QString& caption, const QStringList& filters,
                               void (MapWindow::*save)(const QString&) const) {
    auto* dialog = new QFileDialog(this, caption, {}, filters.join(";;"));
    // The dialog deletes itself once closed, so each save creates a fresh dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Takes the text between "*." and ")": "SVG picture (*.svg)" gives "svg".
    const auto suffixOf = [](const QString& filter) {
        return filter.section("*.", 1).section(')', 0, 0);
    };
    dialog->setDefaultSuffix(suffixOf(filters.first()));
    // The default suffix follows the selected filter, so a name typed without an extension gets
    // that filter's extension.
    connect(
        dialog, &QFileDialog::filterSelected, dialog,
        [dialog, suffixOf](const QString& filter) { dialog->setDefaultSuffix(suffixOf(filter)); });
    connect(dialog, &QFileDialog::fileSelected, this, [this, save](const QString& path) {
        // runHandler receives whatever the save throws, such as ExplainedError, so no exception
        // leaves the Qt slot.
        runHandler([this, save, &path] { (this->*save)(path); });
    });
    dialog->open();
}
