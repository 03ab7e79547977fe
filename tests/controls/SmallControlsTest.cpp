/*
 * Exercises a set of small Qt widgets and helpers one by one: item lookup in a comma-separated
 * line, a gauge's range rules, and a button that disables itself for a hold-off and then signals.
 * It also covers an edit that announces Enter and Esc but leaves them to its dialog, a splitter
 * bar's creation, drag limits and edge resizing, and combo and list boxes that show a tip only for
 * text that overflows. Last comes a static that stretches a picture file over its area. Mouse and
 * key events are delivered synchronously through sendEvent or QTest, so effects can be checked at
 * once; the timed button waits on a QSignalSpy.
 */
#include "controls/BitmapWriter.h"
#include "controls/CommaList.h"
#include "controls/EnterEdit.h"
#include "controls/HoldOffButton.h"
#include "controls/MySlider.h"
#include "controls/PictureStatic.h"
#include "tests/support/ProgramFolder.h"
#include "controls/SplitterBar.h"
#include "controls/TipComboBox.h"
#include "controls/TipListBox.h"
#include "controls/TrackingTip.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>

#include <optional>

namespace {

// ---- comma list ------------------------------------------------------------

TEST(CommaList, ReturnsTrimmedItemsAndEmptyTextBeyondTheLastComma)
{
    // Rows pair a line and an index with the trimmed item expected; an index past the last comma
    // gives empty text.
    const struct {
        const char* line;
        int index;
        const char* item;
    } rows[] = {
        {"p , q ,r", 0, "p"},
        {"p , q ,r", 1, "q"},
        {"p , q ,r", 2, "r"},
        {"p , q ,r", 3, ""},
        {"p,", 1, ""},
        {"p,", 2, ""},
        {"\t 1.5\t,  -2 \r\n", 1, "-2"},
        {"a,,c", 1, ""},
        {"a,,c", 2, "c"},
        {" a b ,c", 0, "a b"},   // blanks inside an item stay
        {"a,b", -3, "a"},        // a negative index is the first item
        {"", 0, ""},
        {"   ", 0, ""},
        {"\r\n", 0, ""},
    };
    for (const auto& row : rows) {
        const CCommaList list(QString::fromLatin1(row.line));
        EXPECT_EQ(list.GetItem(row.index), QString::fromLatin1(row.item))
            << '"' << row.line << "\" item " << row.index;
    }
    // SetText replaces the line of an existing list; GetItem then reads from the new text.
    CCommaList list(QStringLiteral("x,y"));
    list.SetText(QStringLiteral("u , v"));
    EXPECT_EQ(list.GetItem(1), "v");
}

// ---- gauge -----------------------------------------------------------------

TEST(MySlider, SettersKeepTheMinimumAtOrBelowTheMaximum)
{
    // A new gauge starts with minimum and maximum both 0.
    CMySlider slider;
    EXPECT_EQ(slider.GetMaxValue(), 0);
    EXPECT_EQ(slider.GetMinValue(), 0);

    slider.SetMaxValue(100);
    slider.SetMinValue(-100);
    slider.SetCurValue(150);  // beyond the maximum: the range grows to hold it
    EXPECT_EQ(slider.GetMaxValue(), 150);
    EXPECT_EQ(slider.GetMinValue(), -100);
    const QRect client(0, 0, 240, 60);
    // Geometry is a plain function of the client rectangle and the three values; in a 240-pixel
    // client the current value, equal to the maximum, puts xm at 20.
    EXPECT_EQ(CMySlider::Geometry(client, slider.GetMaxValue(), slider.GetMinValue(), slider.GetCurValue()).xm, 20)
        << "the marker at the left end tick";

    // Below the minimum, the minimum moves down to the current value.
    slider.SetCurValue(-300);
    EXPECT_EQ(slider.GetMinValue(), -300);

    slider.SetMaxValue(-500);  // below the minimum: the minimum follows
    EXPECT_EQ(slider.GetMinValue(), -500);
    slider.SetMinValue(20);    // above the maximum: the maximum follows
    EXPECT_EQ(slider.GetMaxValue(), 20);

    // Reset sets the minimum, maximum and current value all back to 0.
    slider.Reset();
    EXPECT_EQ(slider.GetMaxValue(), 0);
    EXPECT_EQ(slider.GetMinValue(), 0);
    EXPECT_EQ(slider.GetCurValue(), 0);
}

// ---- hold-off button -------------------------------------------------------

TEST(HoldOffButton, TellsItsOwnerOnceAfterTheHoldOff)
{
    QWidget owner;
    CHoldOffButton button(QStringLiteral("Read"), &owner);
    QSignalSpy done(&button, &CHoldOffButton::HoldOffDone);
    QElapsedTimer clock;
    clock.start();

    // A click disables the button at once, before any signal.
    button.click();
    EXPECT_FALSE(button.isEnabled());
    button.click();  // a second click while held off does nothing
    EXPECT_EQ(done.count(), 0);

    // Waits up to five hold-offs for the signal; the elapsed time of at least one hold-off shows
    // it did not fire early.
    ASSERT_TRUE(done.wait(CHoldOffButton::kHoldOffMs * 5));
    EXPECT_GE(clock.elapsed(), CHoldOffButton::kHoldOffMs);
    EXPECT_TRUE(button.isEnabled());
    // Another 1.5 hold-offs with no second signal shows that the ignored click queued nothing.
    EXPECT_FALSE(done.wait(CHoldOffButton::kHoldOffMs * 3 / 2)) << "one notification per click";
    EXPECT_EQ(done.count(), 1);

    // Once enabled again, the button starts a new hold-off on the next click.
    button.click();
    ASSERT_TRUE(done.wait(CHoldOffButton::kHoldOffMs * 5));
    EXPECT_EQ(done.count(), 2);
}

// ---- Enter edit ------------------------------------------------------------

TEST(EnterEdit, AnnouncesEnterAndEscThenLetsTheDialogHandleThem)
{
    // Each row gives a key, how many EditEnter signals it must raise, and the dialog result
    // afterwards.
    const struct {
        Qt::Key key;
        int signals_;
        int result;  // the dialog's result afterwards, -1: still open
    } rows[] = {
        {Qt::Key_Return, 1, QDialog::Accepted},
        {Qt::Key_Enter, 1, QDialog::Accepted},
        {Qt::Key_Escape, 1, QDialog::Rejected},
        {Qt::Key_A, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // A fresh dialog for each row, so one row's accept or reject does not carry into the next.
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* edit = new CEnterEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        layout->addWidget(edit);
        layout->addWidget(ok);
        // The default button lets Enter, once passed on, accept the dialog; Esc rejects it through
        // QDialog itself.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.show();
        QSignalSpy entered(edit, &CEnterEdit::EditEnter);
        QSignalSpy finished(&dialog, &QDialog::finished);

        // For Key_A the letter must land in the edit and the dialog stays open.
        QTest::keyClick(edit, row.key);
        EXPECT_EQ(entered.count(), row.signals_);
        if (row.result < 0) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(edit->text(), "a");
        } else {
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(finished.at(0).at(0).toInt(), row.result);
        }
    }
}

// ---- splitter bar ----------------------------------------------------------

// Sends a mouse event to the bar at a point of its parent.
void Mouse(CSplitterBar& bar, QEvent::Type type, const QPoint& inParent)
{
    // The point is given in the parent's coordinates and mapped through global to the bar's own,
    // as the bar is placed in its parent.
    QWidget* parent = bar.parentWidget();
    const QPoint global = parent->mapToGlobal(inParent);
    // Moves carry no button of their own but hold the left button; the release holds none, as in a
    // real drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(bar.mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(&bar, &event);
}

// Presses on the bar's centre, drags by (dx, dy) and releases; the reported
// delta, or a missing value when no report came.
std::optional<int> Drag(CSplitterBar& bar, int dx, int dy)
{
    // Moves half way, then all the way, then releases; the result is empty unless exactly one
    // SplitterMoved came.
    QSignalSpy moved(&bar, &CSplitterBar::SplitterMoved);
    const QPoint start = bar.geometry().center();
    Mouse(bar, QEvent::MouseButtonPress, start);
    Mouse(bar, QEvent::MouseMove, start + QPoint(dx / 2, dy / 2));
    Mouse(bar, QEvent::MouseMove, start + QPoint(dx, dy));
    Mouse(bar, QEvent::MouseButtonRelease, start + QPoint(dx, dy));
    if (moved.count() != 1)
        return std::nullopt;
    return moved.at(0).at(0).toInt();
}

TEST(SplitterBar, CreateMakesAThreePixelBarAcrossTheLongSide)
{
    QWidget parent;
    parent.resize(800, 600);
    CSplitterBar vertical;
    // A tall rectangle gives a vertical bar cut to 3 pixels wide at the same x; a wide one gives a
    // horizontal bar cut to 3 pixels high.
    ASSERT_TRUE(vertical.Create(QRect(200, 10, 10, 400), &parent, 2000));
    EXPECT_EQ(vertical.Type(), CSplitterBar::kVertical);
    EXPECT_EQ(vertical.geometry(), QRect(200, 10, 3, 400));

    CSplitterBar horizontal;
    ASSERT_TRUE(horizontal.Create(QRect(10, 300, 400, 10), &parent, 2001));
    EXPECT_EQ(horizontal.Type(), CSplitterBar::kHorizontal);
    EXPECT_EQ(horizontal.geometry(), QRect(10, 300, 400, 3));
    // Create fails without a parent.
    EXPECT_FALSE(CSplitterBar().Create(QRect(0, 0, 3, 10), nullptr, 1));
}

TEST(SplitterBar, DragStopsAtTheRangeAndReportsTheDistance)
{
    QWidget parent;
    parent.resize(800, 600);
    CSplitterBar bar;
    ASSERT_TRUE(bar.Create(QRect(300, 10, 10, 400), &parent, 2000));

    // With no range the drag still reports, with a distance of 0, and the bar stays at x 300.
    EXPECT_EQ(Drag(bar, 150, 0), 0) << "no range set: the bar cannot move";
    EXPECT_EQ(bar.x(), 300);

    // With the bar at x 300, SetRange(100, 200) gives MinPos 201 and MaxPos 501; a drag of +300
    // stops at x 500 and reports 200.
    bar.SetRange(100, 200);
    EXPECT_EQ(bar.MinPos(), 201);
    EXPECT_EQ(bar.MaxPos(), 501);
    EXPECT_EQ(Drag(bar, 300, 0), 200);
    EXPECT_EQ(bar.x(), 500);
    EXPECT_FALSE(bar.IsDragging());

    // The range is taken again around x 500, i.e. 400..700; the vertical part of the drag is
    // ignored, leaving x 470.
    bar.SetRange(100, 200);  // the range follows the bar
    EXPECT_EQ(Drag(bar, -30, 80), -30) << "only the bar's own axis counts";
    EXPECT_EQ(bar.geometry(), QRect(470, 10, 3, 400));
    // With no new SetRange, the limit stays at 400, so from 470 the drag reports -70.
    EXPECT_EQ(Drag(bar, -500, 0), -70) << "stopped at the range set before the last drag";
    EXPECT_EQ(bar.x(), 400);

    CSplitterBar across;
    ASSERT_TRUE(across.Create(QRect(10, 300, 400, 10), &parent, 2001));
    // A horizontal bar moves along y: 50 down from 300 stops at 350.
    across.SetRange(50, 50);
    EXPECT_EQ(Drag(across, 0, 80), 50);
    EXPECT_EQ(across.y(), 350);
}

TEST(SplitterBar, ResizeControlMovesOneEdge)
{
    QWidget parent;
    const struct {
        int amount, mode;
        QRect expected;
    } rows[] = {
        {30, CSplitterBar::kMoveRightEdge, QRect(100, 20, 230, 50)},
        {-30, CSplitterBar::kMoveRightEdge, QRect(100, 20, 170, 50)},
        {-30, CSplitterBar::kMoveLeftEdge, QRect(130, 20, 170, 50)},
        {30, CSplitterBar::kMoveLeftEdge, QRect(70, 20, 230, 50)},
        {30, 3, QRect(100, 20, 200, 50)},
    };
    // Each row moves one edge of a 200-wide child: the right edge changes only the width, while
    // the left edge moves x and changes the width the opposite way; mode 3 changes nothing.
    for (const auto& row : rows) {
        QWidget child(&parent);
        child.setGeometry(100, 20, 200, 50);
        CSplitterBar::ResizeControl(&child, row.amount, row.mode);
        EXPECT_EQ(child.geometry(), row.expected) << row.amount << " mode " << row.mode;
    }
    // A widget with no parent keeps its geometry.
    QWidget orphan;
    orphan.setGeometry(100, 20, 200, 50);
    CSplitterBar::ResizeControl(&orphan, 30, CSplitterBar::kMoveRightEdge);
    EXPECT_EQ(orphan.geometry(), QRect(100, 20, 200, 50));
}

// ---- tooltip combo box -----------------------------------------------------

void MoveMouse(QWidget* widget, const QPoint& pos)
{
    // A move with no buttons, sent at once, as a hovering pointer.
    QMouseEvent event(QEvent::MouseMove, QPointF(pos), QPointF(widget->mapToGlobal(pos)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(TipComboBox, ShowsTheWholeTextOnlyWhenItOverflows)
{
    CTipComboBox combo;
    combo.resize(120, 24);
    combo.show();
    const int scrollBar = combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &combo);
    const QRect area = CTipComboBox::TextArea(combo.rect(), scrollBar);
    // The text area is the width minus the scroll-bar extent minus 2 pixels.
    EXPECT_EQ(area.width(), 120 - scrollBar - 2);

    combo.addItem(QStringLiteral("short"));
    MoveMouse(&combo, QPoint(5, 5));
    EXPECT_FALSE(combo.ToolTip()->IsActive());

    // A text 10 pixels wider than the area.
    QString wide = QStringLiteral("x");
    // Grows the text until it is at least 10 pixels wider than the area, so it overflows whatever
    // the font.
    while (combo.fontMetrics().horizontalAdvance(wide) < area.width() + 10)
        wide += u'x';
    combo.addItem(wide);
    combo.setCurrentIndex(1);
    MoveMouse(&combo, QPoint(5, 5));
    ASSERT_TRUE(combo.ToolTip()->IsActive());
    EXPECT_EQ(combo.ToolTip()->text(), wide);
    // The tip sits at combo point (1, 3), mapped to global coordinates.
    EXPECT_EQ(combo.ToolTip()->pos(), combo.mapToGlobal(QPoint(1, 3)));

    MoveMouse(&combo, QPoint(area.width() + 2, 5));  // over the drop button
    EXPECT_FALSE(combo.ToolTip()->IsActive());

    // For a width of 100 the combo counts text from 95 as overflowing, the list box from 98.
    EXPECT_TRUE(CTipComboBox::TextOverflows(100, 95));
    EXPECT_FALSE(CTipComboBox::TextOverflows(100, 94));
    EXPECT_TRUE(CTipListBox::TextOverflows(100, 98));
    EXPECT_FALSE(CTipListBox::TextOverflows(100, 97));
    // ListBox returns the combo's own popup view.
    EXPECT_EQ(combo.view(), combo.ListBox());
}

TEST(TipListBox, ShowsAnOverflowingItemOverItselfUntilTheListCloses)
{
    // The model is declared before the list, so it is destroyed after the view that uses it.
    QStringListModel items;
    CTipListBox list;
    list.setModel(&items);
    list.resize(80, 100);
    list.show();
    QString wide = QStringLiteral("w");
    // Wider than 100 pixels, in a list 80 wide, so this item overflows.
    while (list.fontMetrics().horizontalAdvance(wide) < 100)
        wide += u'w';
    items.setStringList({QStringLiteral("ok"), wide});

    const QRect first = list.visualRect(items.index(0));
    const QRect second = list.visualRect(items.index(1));
    MoveMouse(list.viewport(), first.center());
    EXPECT_FALSE(list.ToolTip()->IsActive());

    MoveMouse(list.viewport(), second.center());
    ASSERT_TRUE(list.ToolTip()->IsActive());
    EXPECT_EQ(list.ToolTip()->text(), wide);
    // The tip is laid over the item itself, at its visual rectangle's top-left corner.
    EXPECT_EQ(list.ToolTip()->pos(), list.viewport()->mapToGlobal(second.topLeft()));

    const QPoint belowItems(5, second.bottom() + 5);
    ASSERT_TRUE(list.viewport()->rect().contains(belowItems));
    // A point inside the viewport but below every item leaves the tip shown; only hiding the list
    // closes it.
    MoveMouse(list.viewport(), belowItems);  // on no item: the tip stays
    EXPECT_TRUE(list.ToolTip()->IsActive());
    list.hide();
    EXPECT_FALSE(list.ToolTip()->IsActive());
}

// ---- picture static --------------------------------------------------------

// A 1 x 1 GIF whose one pixel is red.
const char kRedGif[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
    "\x21\xf9\x04\x00\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

TEST(PictureStatic, StretchesThePictureOverTheClientArea)
{
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    // A 2 x 1 bitmap, blue on the left and green on the right, so the test can check that
    // stretching keeps the halves.
    QImage halves(2, 1, QImage::Format_RGB32);
    halves.setPixel(0, 0, qRgb(0, 0, 255));
    halves.setPixel(1, 0, qRgb(0, 255, 0));
    auto header = MakeDibHeader(halves);
    ASSERT_EQ(SaveDibFile(folder.File("Adjust.bmp"), *header, halves), DibError::None);
    QFile gif(folder.File("Adjust.gif"));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    // sizeof includes the literal's terminating NUL, which is not part of the file.
    gif.write(kRedGif, sizeof kRedGif - 1);
    gif.close();
    ASSERT_TRUE(folder.Write("broken.jpg", QStringLiteral("not a picture")));

    CPictureStatic picture;
    picture.resize(40, 20);
    // When no picture loads, the grab shows the palette's window colour.
    const QColor background = picture.palette().color(QPalette::Window);
    const struct {
        const char* file;
        QColor left, right;
    } rows[] = {
        {"Adjust.bmp", QColor(0, 0, 255), QColor(0, 255, 0)},
        {"Adjust.gif", QColor(255, 0, 0), QColor(255, 0, 0)},
        {"broken.jpg", background, background},
        {"missing.gif", background, background},
        {"", background, background},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // The empty row passes an empty QString rather than a path in the folder.
        picture.SetImagePath(*row.file ? folder.File(QString::fromLatin1(row.file)) : QString());
        const QImage shown = picture.grab().toImage();
        // In the 40 x 20 widget, (2, 2) lies in the left half and (37, 17) in the right.
        EXPECT_EQ(shown.pixelColor(2, 2), row.left);
        EXPECT_EQ(shown.pixelColor(37, 17), row.right);
    }
}

}  // namespace
