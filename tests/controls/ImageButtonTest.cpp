// The owner-drawn image button and the hold button: colour slots, check-box
// mode, icons, what the drawing shows, hover, and the press and release
// reports of the hold button.
#include "shell/core/ControlId.h"
#include "controls/HoldButton.h"
#include "controls/ImageButton.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using ::testing::ElementsAre;

namespace {

// --- colours ----------------------------------------------------------------

struct ShiftRow {
    // Test name for the row.
    const char* name;
    // Colour put into the slot before the shift.
    QColor from;
    // Amount added to every channel, within -255 to 255.
    int offset;
    // Colour the slot must hold afterwards.
    QColor expected;
};

// All three channels move by one shared amount, reduced so that no channel leaves 0 to 255. For
// example, (250, 100, 100) shifted by +30 can only move +5 before red reaches 255, giving (255,
// 105, 105). (10, 20, 30) shifted by -255 moves -10, giving (0, 10, 20). A channel already at a
// limit blocks any shift in that direction.
const ShiftRow kShiftRows[] = {
    {"ReducedSoTheBrightestChannelStops", QColor(250, 100, 100), 30, QColor(255, 105, 105)},
    {"ReducedSoTheDarkestChannelStops", QColor(10, 20, 30), -255, QColor(0, 10, 20)},
    {"FaceGreyBrightenedForAHoverColour", QColor(192, 192, 192), 30, QColor(222, 222, 222)},
    {"FullRangeFromBlack", QColor(0, 0, 0), 255, QColor(255, 255, 255)},
    {"ChannelAlreadyAtTheTopBlocksTheShift", QColor(255, 0, 0), 10, QColor(255, 0, 0)},
    {"ChannelAtZeroBlocksADarkening", QColor(0, 80, 90), -1, QColor(0, 80, 90)},
    {"DarkenedWithinRange", QColor(100, 200, 50), -40, QColor(60, 160, 10)},
    {"ZeroOffsetKeepsTheColour", QColor(1, 2, 3), 0, QColor(1, 2, 3)},
};

class ColourShift : public ::testing::TestWithParam<ShiftRow> {};

// Each row fills the hot background slot, shifts it and reads it back. Both calls must report kOk,
// even when the shift is cut down to nothing.
TEST_P(ColourShift, MovesAllChannelsTogetherWithinRange)
{
    const ShiftRow& row = GetParam();
    CImageButton button;
    ASSERT_EQ(button.SetColor(CImageButton::kColorBackHot, row.from, false), CImageButton::kOk);
    // The offset is passed as int16_t. Values of ±256 still fit in that type and reach the range
    // check, which refuses them.
    EXPECT_EQ(button.ShiftColor(CImageButton::kColorBackHot, static_cast<int16_t>(row.offset), false),
              CImageButton::kOk);
    EXPECT_EQ(button.GetColor(CImageButton::kColorBackHot), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourShift, ::testing::ValuesIn(kShiftRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The slots are 0 to 5 and the offset range is ±255. Each refused call returns its own error code
// and leaves slot 2 and the alignment as they were. A slot outside the range reads back as an
// invalid QColor.
TEST(ImageButtonSetters, RefuseBadArgumentsAndKeepTheState)
{
    CImageButton button;
    const QColor start(40, 50, 60);
    button.SetColor(2, start, false);

    EXPECT_EQ(button.ShiftColor(2, 256, false), CImageButton::kBadColorOffset);
    EXPECT_EQ(button.ShiftColor(2, -256, false), CImageButton::kBadColorOffset);
    EXPECT_EQ(button.ShiftColor(6, 10, false), CImageButton::kBadColorIndex);
    EXPECT_EQ(button.SetColor(6, Qt::red, false), CImageButton::kBadColorIndex);
    EXPECT_EQ(button.GetColor(2), start);
    EXPECT_FALSE(button.GetColor(6).isValid());

    ASSERT_EQ(button.SetAlignment(2, false), CImageButton::kOk);
    EXPECT_EQ(button.SetAlignment(3, false), CImageButton::kBadAlignment);
    EXPECT_EQ(button.GetAlignment(), 2);
}

// The child inherits the parent's palette. At construction the even slots take the button colour
// and the odd slots the button text colour. A later palette change on the parent does not reach
// slots that are already filled.
TEST(ImageButtonSetters, SlotsTakeThePaletteOnceAndKeepItAfterAPaletteChange)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Button, QColor(192, 192, 192));
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    parent.setPalette(pal);
    CImageButton button(&parent);
    for (uint8_t slot : {0, 2, 4})
        EXPECT_EQ(button.GetColor(slot), QColor(192, 192, 192)) << int(slot);
    for (uint8_t slot : {1, 3, 5})
        EXPECT_EQ(button.GetColor(slot), QColor(0, 0, 0)) << int(slot);

    pal.setColor(QPalette::Button, QColor(10, 10, 10));
    parent.setPalette(pal);
    EXPECT_EQ(button.GetColor(0), QColor(192, 192, 192));
}

// --- check state ------------------------------------------------------------

TEST(ImageButtonCheck, PushButtonIgnoresSetCheckAndClicks)
{
    // For a plain push button, SetCheck still reports kOk, but the check stays 0 both after the
    // call and after a click.
    CImageButton button;
    EXPECT_FALSE(button.IsCheckBox());
    EXPECT_EQ(button.SetCheck(1, true), CImageButton::kOk);
    EXPECT_EQ(button.GetCheck(), 0);
    button.click();
    EXPECT_EQ(button.GetCheck(), 0);
}

// The handler reads the check inside clicked. Seeing 1 and then 0 shows the state had already
// flipped before the signal reached it.
TEST(ImageButtonCheck, AutoCheckBoxTogglesBeforeTheOwnerHearsTheClick)
{
    CImageButton button(nullptr, CImageButton::BS_AUTOCHECKBOX);
    ASSERT_TRUE(button.IsCheckBox());
    QList<int> seenByOwner;
    QObject::connect(&button, &QPushButton::clicked, [&] { seenByOwner << button.GetCheck(); });

    button.click();
    button.click();
    EXPECT_THAT(seenByOwner, ElementsAre(1, 0));

    // A check value of 2 reads back as 1.
    EXPECT_EQ(button.SetCheck(2, false), CImageButton::kOk);
    EXPECT_EQ(button.GetCheck(), 1);
    button.SetCheck(0, false);
    EXPECT_EQ(button.GetCheck(), 0);
}

// --- drawing ----------------------------------------------------------------

class ImageButtonDrawing : public ::testing::Test {
protected:
    // Inside the 60 by 30 size that Render gives the button.
    static constexpr QPoint kInside{8, 8};  // away from the edge, the icon and the caption

    // grab() paints the widget into a pixmap whether or not it is shown, so no window is needed.
    QImage Render(CImageButton& button)
    {
        button.resize(60, 30);
        return button.grab().toImage();
    }
};

// Unchecked, the inside point shows the rest background (blue). Once checked, it shows the hot
// background (red), as a pressed button does.
TEST_F(ImageButtonDrawing, CheckedCheckBoxDrawsAsPressed)
{
    CImageButton button(nullptr, CImageButton::BS_AUTOCHECKBOX);
    button.SetColor(CImageButton::kColorBackHot, QColor(255, 0, 0), false);
    button.SetColor(CImageButton::kColorBackRest, QColor(0, 0, 255), false);
    EXPECT_EQ(Render(button).pixelColor(kInside), QColor(0, 0, 255));
    button.SetCheck(1, true);
    EXPECT_EQ(Render(button).pixelColor(kInside), QColor(255, 0, 0));
}

// Both buttons are made non-flat. Only the default one paints a black pixel at its top-left
// corner, and it does so without having the focus.
TEST_F(ImageButtonDrawing, NonFlatDefaultButtonHasABlackFrameWithoutTheFocus)
{
    CImageButton plain;
    CImageButton byDefault(nullptr, CImageButton::BS_DEFPUSHBUTTON);
    for (CImageButton* b : {&plain, &byDefault})
        b->SetFlat(false, false);
    ASSERT_FALSE(byDefault.hasFocus());
    EXPECT_TRUE(byDefault.isDefault());
    EXPECT_EQ(Render(byDefault).pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_NE(Render(plain).pixelColor(0, 0), QColor(0, 0, 0));
}

// --- icons ------------------------------------------------------------------

TEST(ImageButtonIcons, TakeTheProgramsPicturesAndRefuseUnreadableFiles)
{
    // Icons are read as res/icons/<id>.png from the program folder. 60001 is a real 20 by 10
    // picture, and 60002 holds text, so it cannot be read as an image.
    ProgramFolder folder(ProgramFolder::Contents::Empty);
    ASSERT_TRUE(folder.IsValid());
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("res/icons"))));
    ASSERT_TRUE(picture.save(folder.File(QStringLiteral("res/icons/60001.png"))));
    ASSERT_TRUE(folder.Write(QStringLiteral("res/icons/60002.png"), QStringLiteral("not a picture")));

    CImageButton button;
    EXPECT_EQ(button.SetIcons(404, 405), CImageButton::kOk);  // drawn by the program itself
    EXPECT_FALSE(button.IconSize(0).isEmpty());
    EXPECT_FALSE(button.IconSize(1).isEmpty());

    // A second id of 0 sets no second icon and also clears the one left by the previous call.
    EXPECT_EQ(button.SetIcons(60001, 0), CImageButton::kOk);
    EXPECT_EQ(button.IconSize(0), QSize(20, 10));
    EXPECT_TRUE(button.IconSize(1).isEmpty()) << "the second icon of the earlier call is gone";

    // One unreadable picture fails the whole call, and the first icon, though readable, ends up
    // empty too.
    EXPECT_EQ(button.SetIcons(60001, 60002), CImageButton::kIconInfoFailed);
    EXPECT_TRUE(button.IconSize(0).isEmpty());

    button.SetIcons(404, 0);
    EXPECT_EQ(button.SetIcons(59999, 0), CImageButton::kOk) << "an id without a picture is no error";
    EXPECT_TRUE(button.IconSize(0).isEmpty());
}

// --- input ------------------------------------------------------------------

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The event carries both the local and the global position and is delivered synchronously, so
    // a position outside the widget still reaches it. button is the button that changed; held is
    // the state after the event, which is why a release passes Qt::NoButton.
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void Move(QWidget* w, QPoint pos, Qt::MouseButtons held = Qt::NoButton)
{
    // No button changes in a move. held lets a drag with a button down be simulated.
    SendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, held);
}

class ButtonInput : public ::testing::Test {
protected:
    // The parent is shown so that hiding and disabling act on visible widgets. The hold button
    // gets id 1058, and every HoldCommand must carry it. Both signal handlers append to m_events,
    // so the tests can check the order of reports and clicks together.
    void SetUp() override
    {
        m_parent.resize(200, 100);
        m_image = new CImageButton(&m_parent);
        m_hold = new CHoldButton(&m_parent);
        SetDlgCtrlID(m_hold, 1058);
        m_image->setGeometry(0, 0, 80, 30);
        m_hold->setGeometry(100, 0, 80, 30);
        m_parent.show();
        QObject::connect(m_hold, &CHoldButton::HoldCommand, [this](int id, int code) {
            EXPECT_EQ(id, 1058);
            m_events << (code == HBN_PRESSED ? "pressed" : code == HBN_RELEASED ? "released" : "other");
        });
        QObject::connect(m_hold, &QPushButton::clicked, [this] { m_events << "clicked"; });
    }

    void Press(QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        SendMouse(m_hold, QEvent::MouseButtonPress, pos, b, b);
    }
    void Release(QPoint pos, Qt::MouseButton b = Qt::LeftButton)
    {
        SendMouse(m_hold, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
    }

    QWidget m_parent;
    CImageButton* m_image = nullptr;
    CHoldButton* m_hold = nullptr;
    QStringList m_events;
    // m_in lies inside either button in its own coordinates. m_out lies to the left of both.
    const QPoint m_in{10, 10};
    const QPoint m_out{-50, 10};
};

// The click is reported between the press report and the release report.
TEST_F(ButtonInput, HoldButtonReportsPressClickRelease)
{
    Press(m_in);
    Release(m_in);
    EXPECT_THAT(m_events, ElementsAre("pressed", "clicked", "released"));
}

// A release outside the button still ends the hold with "released", but gives no click.
TEST_F(ButtonInput, HoldButtonReleasedAwayFromItReportsTheReleaseWithoutAClick)
{
    Press(m_in);
    Release(m_out);
    EXPECT_THAT(m_events, ElementsAre("pressed", "released"));
}

// The double-click event acts as a second press and holds the button down, but it is not reported
// as "pressed". Its release gives a second click and a second "released".
TEST_F(ButtonInput, DoubleClickReportsOnlyTheFirstPressButBothReleases)
{
    Press(m_in);
    Release(m_in);
    SendMouse(m_hold, QEvent::MouseButtonDblClick, m_in, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(m_hold->isDown()) << "the second press still presses the button";
    Release(m_in);
    EXPECT_THAT(m_events, ElementsAre("pressed", "clicked", "released", "clicked", "released"));
}

TEST_F(ButtonInput, AHeldHoldButtonThatLosesTheMouseReportsItsReleaseOnce)
{
    // Each way the mouse-up may never reach a held button: the motion it runs must still stop.
    const std::function<void()> losses[] = {
        [this] { m_hold->setEnabled(false); },
        [this] { m_hold->hide(); },
    };
    // Each pass re-enables and shows the button and clears the log, so that each way of losing the
    // mouse starts from the same state. Calling lose() twice checks that the release is reported
    // only once.
    for (const auto& lose : losses) {
        m_hold->setEnabled(true);
        m_hold->show();
        m_events.clear();
        Press(m_in);
        lose();
        lose();
        EXPECT_THAT(m_events, ElementsAre("pressed", "released"));
        EXPECT_FALSE(m_hold->isDown());
    }
}

// Space clicks the button without press or release reports. The right button produces nothing at
// all, not even a click.
TEST_F(ButtonInput, KeyboardAndOtherMouseButtonsAreNotReported)
{
    m_hold->setFocus();
    QTest::keyClick(m_hold, Qt::Key_Space);
    Press(m_in, Qt::RightButton);
    Release(m_in, Qt::RightButton);
    EXPECT_THAT(m_events, ElementsAre("clicked"));
}

// Hover starts only for a flat image button entered with no button held. Leaving ends it, and a
// non-flat image button is never hovered. The hold button is flat, yet it is never hovered either.
TEST_F(ButtonInput, OnlyAFlatImageButtonIsHovered)
{
    Move(m_image, m_in);
    EXPECT_TRUE(m_image->IsHovered());
    Move(m_image, m_out);
    EXPECT_FALSE(m_image->IsHovered());

    Move(m_image, m_in, Qt::LeftButton);
    EXPECT_FALSE(m_image->IsHovered()) << "no hover begins while the mouse is dragged onto it";

    m_image->SetFlat(false, false);
    Move(m_image, m_in);
    EXPECT_FALSE(m_image->IsHovered());

    ASSERT_TRUE(m_hold->IsFlat());
    Move(m_hold, m_in);
    EXPECT_FALSE(m_hold->IsHovered());
}

// Disabling an image button hands the keyboard focus to the next tab stop
// after it, whether it had the focus or not; with none left, to the parent.
TEST(ImageButtonFocus, DisablingMovesTheFocusToTheNextTabStop)
{
    // Children take the tab order of their creation: before, button, disabledNext, after. The
    // window must be exposed before setFocus can take effect.
    QWidget parent;
    auto* before = new QLineEdit(&parent);
    auto* button = new CImageButton(&parent);
    auto* disabledNext = new QLineEdit(&parent);
    auto* after = new QLineEdit(&parent);
    disabledNext->setEnabled(false);  // not a tab stop while disabled
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    const struct {
        const char* name;
        QWidget* focusBefore;
    } rows[] = {{"the button had the focus", button}, {"another control had it", before}};
    // Each row re-enables the button first, so that disabling it again is a real change.
    for (const auto& row : rows) {
        button->setEnabled(true);
        row.focusBefore->setFocus();
        ASSERT_EQ(parent.focusWidget(), row.focusBefore) << row.name;
        button->setEnabled(false);
        EXPECT_EQ(parent.focusWidget(), after) << row.name;
    }

    // No other tab stop left: the parent takes the focus.
    after->setEnabled(false);
    // With every other line edit disabled, no tab stop remains when the button is disabled.
    before->setEnabled(false);
    button->setEnabled(true);
    button->setFocus();
    button->setEnabled(false);
    EXPECT_EQ(parent.focusWidget(), &parent);
}

// Disabling a hovered button clears its hover without any mouse move.
TEST_F(ButtonInput, HoverEndsWhenTheButtonIsDisabled)
{
    Move(m_image, m_in);
    ASSERT_TRUE(m_image->IsHovered());
    m_image->setEnabled(false);
    EXPECT_FALSE(m_image->IsHovered());
}

}  // namespace
