// The window's controls, their places at 96 dots per inch and their fixed texts.
#include "AutoSizeLabel.h"
#include "DirectoryListBox.h"
#include "DriveCombo.h"
#include "FileListBox.h"
#include "FormTexts.h"
#include "TForm1.h"
#include "WindowFont.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cmath>
#include <utility>

namespace {

// The window is 723 x 508 pixels outside with the frame the layout was drawn for (4 pixel
// sizing borders and a 19 pixel caption); its client area keeps that size whatever frame the
// window manager draws.
constexpr int OuterWidth = 723;
constexpr int OuterHeight = 508;
constexpr int ClientWidth = OuterWidth - 2 * 4;
constexpr int ClientHeight = OuterHeight - 2 * 4 - 19;

// Pixels kept free between a text and its neighbour on the right or the window's edge.
constexpr int TextGap = 3;
// Pixels a push button's frame and margins take from its caption's room.
constexpr int ButtonMargins = 12;

QLabel* newLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

void TForm1::setWindowSettings() {
    setWindowTitle(WindowCaption);
    resize(scaled(ClientWidth), scaled(ClientHeight));
}

void TForm1::centreOnScreen() {
    if (const QScreen* display = screen()) {
        const QPoint centre = display->availableGeometry().center();
        move(centre.x() - scaled(OuterWidth) / 2, centre.y() - scaled(OuterHeight) / 2);
    }
}

void TForm1::createControls() {
    lStatus1 = newLabel("lStatus1", this);
    lFree = newLabel("lFree", this);
    lSize = newLabel("lSize", this);
    lStatus2 = newLabel("lStatus2", this);
    Label2 = newLabel("Select a Drive:", this);
    Label3 = newLabel("Drive Contents", this);
    Label4 = newLabel("Folder Contents", this);
    Label5 = newLabel("Status/Error Messages", this);
    Label6 = newLabel(donationText(), this);
    lVerdict = newLabel({}, this);
    DriveCB = new DriveCombo(drives_, scale_, this);
    TestButton = new QPushButton("Test", this);
    Memo1 = new QPlainTextEdit(instructionLines().join('\n'), this);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setTabChangesFocus(true);
    QuitButton = new QPushButton("&Quit", this);
    AbortButton = new QPushButton("Abort", this);
    AbortButton->setEnabled(false);
    FakeTestButton = new QPushButton("&Fake test", this);
    FakeTestButton->setToolTip("Fills the drive with data it can recognise and reads it back, to "
                               "tell whether the drive holds as much as it claims.");
    QuickButton = new QPushButton("Quic&k check", this);
    QuickButton->setToolTip("Checks in about a minute, without filling the drive, whether it "
                            "holds data across the space it claims.");
    MapButton = new QPushButton("&Map", this);
    MapButton->setToolTip("Opens a map of the drive that shows the speed of each part of it and "
                          "where blocks failed, for the last run or the one going on.");
    DirLB = new DirectoryListBox(drives_, scale_, this);
    FileLB = new FileListBox(scale_, this);
    nameControls();
    status1_.attach(lStatus1);
    status2_.attach(lStatus2);
}

void TForm1::nameControls() {
    const std::pair<QWidget*, const char*> names[] = {{DriveCB, "DriveCB"},
                                                      {TestButton, "TestButton"},
                                                      {lStatus1, "lStatus1"},
                                                      {Memo1, "Memo1"},
                                                      {QuitButton, "QuitButton"},
                                                      {lFree, "lFree"},
                                                      {lSize, "lSize"},
                                                      {AbortButton, "AbortButton"},
                                                      {lStatus2, "lStatus2"},
                                                      {DirLB, "DirLB"},
                                                      {FileLB, "FileLB"},
                                                      {Label2, "Label2"},
                                                      {Label3, "Label3"},
                                                      {Label4, "Label4"},
                                                      {Label5, "Label5"},
                                                      {Label6, "Label6"},
                                                      {FakeTestButton, "FakeTestButton"},
                                                      {QuickButton, "QuickButton"},
                                                      {MapButton, "MapButton"},
                                                      {lVerdict, "lVerdict"}};
    for (const auto& [control, name] : names) {
        control->setObjectName(name);
    }
}

void TForm1::placeControls() {
    place(lStatus1, 328, 24, 38, 13);
    place(lFree, 168, 40, 23, 13);
    place(lSize, 168, 24, 22, 13);
    place(lStatus2, 328, 40, 38, 13);
    place(Label2, 8, 8, 70, 13);
    place(Label3, 144, 64, 70, 13);
    place(Label4, 328, 64, 74, 13);
    place(Label5, 536, 64, 108, 13);
    place(Label6, 24, 456, 556, 13);
    place(DriveCB, 8, 24, 145, 22);
    place(TestButton, 8, 88, 75, 25);
    place(Memo1, 464, 80, 241, 361);
    place(QuitButton, 8, 168, 75, 25);
    place(AbortButton, 8, 128, 75, 25);
    place(DirLB, 88, 80, 209, 361);
    place(FileLB, 304, 80, 145, 361);
    // The runs beyond the plain test and the map, in the column below Quit at the same spacing.
    place(FakeTestButton, 8, 208, 75, 25);
    place(QuickButton, 8, 248, 75, 25);
    place(MapButton, 8, 288, 75, 25);
    // The last run's verdict, on the line between the lists and the footer.
    place(lVerdict, 88, 443, 617, 13);
    sizeLabelsToText();
    setTabOrder(DriveCB, TestButton);
    setTabOrder(TestButton, Memo1);
    setTabOrder(Memo1, QuitButton);
    setTabOrder(QuitButton, AbortButton);
    setTabOrder(AbortButton, DirLB);
    setTabOrder(DirLB, FileLB);
    // The buttons beyond the original controls come after them, which keep their order.
    setTabOrder(FileLB, FakeTestButton);
    setTabOrder(FakeTestButton, QuickButton);
    setTabOrder(QuickButton, MapButton);
    DriveCB->setFocus();
}

// Labels size themselves to their text, as they do whenever it changes.
void TForm1::sizeLabelsToText() {
    for (QLabel* label :
         {lStatus1, lFree, lSize, lStatus2, Label2, Label3, Label4, Label5, Label6}) {
        setAutoSizedText(label, label->text());
    }
}

void TForm1::fitFont() {
    setFont(windowFont(scale_, fixedTextBoxes()));
    sizeLabelsToText();
}

// Each fixed text with the room it has: to its neighbour on the right or the window's edge,
// the width of its button, or for the log's instructions a line of the log.
QList<TextBox> TForm1::fixedTextBoxes() const {
    QList<TextBox> boxes{
        {Label2->text(), room(8, ClientWidth)},  {Label3->text(), room(144, 328)},
        {Label4->text(), room(328, 536)},        {Label5->text(), room(536, ClientWidth)},
        {Label6->text(), room(24, ClientWidth)}, {UsedSpaceHint, room(328, ClientWidth)}};
    for (const QPushButton* button :
         {TestButton, QuitButton, AbortButton, FakeTestButton, QuickButton, MapButton}) {
        boxes.append(
            {QString(button->text()).remove('&'), button->width() - scaled(ButtonMargins)});
    }
    const int logLine = Memo1->width() - 2 * Memo1->frameWidth() -
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Memo1) -
                        2 * static_cast<int>(std::ceil(Memo1->document()->documentMargin()));
    for (const QString& line : instructionLines()) {
        boxes.append({line.trimmed(), logLine});
    }
    return boxes;
}

int TForm1::room(int left, int right) const {
    return scaled(right - left - TextGap);
}

// lSize and lFree end before the status labels to their right.
int TForm1::valueLabelRoom() const {
    return room(168, 328);
}

// The verdict line ends where the log does.
int TForm1::verdictRoom() const {
    return room(88, 464 + 241);
}

void TForm1::place(QWidget* control, int left, int top, int width, int height) const {
    control->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
}

int TForm1::scaled(int value) const {
    return static_cast<int>(std::lround(value * scale_));
}
