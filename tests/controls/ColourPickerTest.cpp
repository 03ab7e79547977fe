// The colour picker: its pop-up's layout, hit testing, keyboard moves and
// selection as plain logic, then the button and pop-up together: what an
// accepted or cancelled choice reports, the custom-colour dialog and the data
// exchange.
#include "controls/ColorRef.h"
#include "controls/ColourDialogHook.h"
#include "controls/ColourPicker.h"
#include "controls/ColourPickerGeometry.h"
#include "controls/ColourPopup.h"
#include "controls/ColourPopupGrid.h"
#include "controls/ColourTable.h"
#include "shell/core/ControlId.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "tests/support/ProgramFolder.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <gmock/gmock.h>

// gtest finds it by the cell's namespace.
static std::ostream& operator<<(std::ostream& os, const ColourCell& cell)
{
    // Prints a cell as (row, column), so failed comparisons of ColourCell values and the "<< cell"
    // messages below show readable coordinates.
    return os << "(" << cell.row << ", " << cell.column << ")";
}

namespace {

// Passed to every ColourPopupGrid below; with a margin of 2 the cells stay at the default 18
// pixels, which all the layout and hit-test numbers assume.
constexpr int kMargin = 2;
// Its height sets the custom button's height, 13 + 4 * 2 + 2 = 23, so the grid starts at y = 2 +
// 23 + 2 = 27, as the hit-test rows expect.
const QSize kLabel(60, 13);  // the custom label as a font would measure it
// The screen the pop-up must fit on; its right edge 1920 and bottom 1080 drive the screen-fit
// rows.
const QRect kScreen(0, 0, 1920, 1080);

// ---- Colours as ints ----------------------------------------------------------------

TEST(ColorRef, RedSitsInTheLowByteBothWays)
{
    // Red in bits 0 to 7, green in 8 to 15, blue in 16 to 23: (0x11, 0x22, 0x33) packs to
    // 0x332211, and unpacking reverses it.
    EXPECT_EQ(MakeColorRef(0x11, 0x22, 0x33), 0x332211);
    EXPECT_EQ(ColorRefToQColor(0x332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(QColorToColorRef(QColor(255, 104, 32)), MakeColorRef(255, 104, 32));
    EXPECT_EQ(ColorRefToQColor(0x7F332211), QColor(0x11, 0x22, 0x33)) << "the top byte is not a colour";
    // An invalid QColor converts to 0, the same value black packs to.
    EXPECT_EQ(QColorToColorRef(QColor()), 0);
}

TEST(ColourTable, EveryColourHasItsOwnNameInEachLanguage)
{
    ProgramFolder folder;
    ASSERT_TRUE(folder.IsValid());
    for (const char* language : {"EnglishUS", "ChineseS", "ChineseT"}) {
        LanguageScope scope(folder, QString::fromLatin1(language));
        // Collecting the names in a set catches duplicates: if two entries translate to the same
        // text, the set ends smaller than kColourCount.
        QSet<QString> names;
        for (int i = 0; i < kColourCount; ++i) {
            const QString name = ColourName(i);
            // A name equal to "Not found" marks a key without a translation; the message names
            // that entry's key.
            EXPECT_NE(name, QStringLiteral("Not found")) << language << " " << ColourTableAt(i).szNameKey;
            names.insert(name);
        }
        EXPECT_EQ(names.size(), kColourCount) << language << ": two colours share a name";
        // The picker's own string must exist in every language as well.
        EXPECT_NE(GetLangString(QStringLiteral("IDS_ColourPicker_1")), QStringLiteral("Not found")) << language;
    }
}

TEST(ColourTable, FindsTheFirstEntryOfAColour)
{
    // Indices follow the table order of the five-by-eight grid: black at 0, (255, 104, 32) at 9,
    // white at 39; a colour in no entry gives -1.
    EXPECT_EQ(FindColourIndex(MakeColorRef(0, 0, 0)), 0);
    EXPECT_EQ(FindColourIndex(MakeColorRef(255, 104, 32)), 9);
    EXPECT_EQ(FindColourIndex(MakeColorRef(255, 255, 255)), 39);
    EXPECT_EQ(FindColourIndex(MakeColorRef(1, 2, 3)), -1);
}

// ---- The picker's size ---------------------------------------------------------------

TEST(PickerGeometry, HeightIsTheArrowAndTwoEdgesWhateverItWas)
{
    const int s = pickergeometry::ArrowSize(2, 2, 17, 17);
    EXPECT_EQ(s, 17);
    EXPECT_EQ(pickergeometry::ArrowSize(4, 4, 9, 9), 20) << "five edges when the scroll button is smaller";
    // The height is always the arrow plus two edges, 17 + 2 * 2 = 21; a width of 120 stays, but 10
    // is raised to 38 = 2 * (21 - 2).
    EXPECT_EQ(pickergeometry::FittedSize(QSize(120, 80), 2, 2, s), QSize(120, 21));
    EXPECT_EQ(pickergeometry::FittedSize(QSize(10, 5), 2, 2, s), QSize(38, 21));

    const QRect client(0, 0, 120, 21);
    // The arrow sits flush right inside the edge: x = 120 - 2 - 17 = 101, y = 2, a 17-pixel
    // square.
    EXPECT_EQ(pickergeometry::ArrowRect(client, 2, 2, s), QRect(101, 2, 17, 17));
    const QRect swatch = pickergeometry::SwatchRect(client, 2, 2, s);
    // The swatch fills the rest from the left edge up to the arrow, 101 - 2 = 99 wide, so the two
    // never overlap.
    EXPECT_EQ(swatch, QRect(2, 2, 99, 17));
    EXPECT_FALSE(swatch.intersects(pickergeometry::ArrowRect(client, 2, 2, s)));
}

TEST(PickerGeometry, WidgetKeepsItsHeightAndMinimumWidth)
{
    // A parent makes the picker a child widget rather than a top-level window.
    QWidget host;
    CColourPicker picker(&host);
    // The height fixed by the geometry above; resize changes only the width.
    const int height = picker.height();
    picker.resize(200, 90);
    EXPECT_EQ(picker.height(), height);
    EXPECT_EQ(picker.width(), 200);
    // A width too small is raised to the minimum rather than taken.
    picker.resize(1, 1);
    EXPECT_EQ(picker.width(), 2 * (height - 2)) << "room for two arrows and their edges, no more";

    CColourPicker alone;  // a window before it is shown is 640 wide; that is no minimum
    EXPECT_EQ(alone.minimumWidth(), 2 * (alone.height() - 2));
}

// ---- The pop-up's layout -------------------------------------------------------------

ColourPopupGrid LaidOut(int initial = MakeColorRef(1, 2, 3), QPoint at = QPoint(100, 200))
{
    // The default initial colour is in no table entry, so no cell starts out chosen.
    ColourPopupGrid grid(kMargin, initial);
    // 21 is the picker's height, which the pop-up jumps over when it must open above the picker.
    grid.Layout(at, kLabel, kScreen, 21);
    return grid;
}

TEST(ColourPopupLayout, CustomButtonOnTopThenFiveRowsOfEight)
{
    const ColourPopupGrid grid = LaidOut();
    // 13 + 4 * 2 + 2 = 23.
    const int h = kLabel.height() + 4 * kMargin + 2;
    EXPECT_EQ(grid.CustomHeight(), h);
    // 148 wide (eight cells and two margins) and 5 * 18 + 3 * 2 + 23 = 119 high: margins above the
    // custom button, between it and the grid, and below the grid.
    EXPECT_EQ(grid.WindowRect(), QRect(100, 200, 8 * 18 + 2 * kMargin, 5 * 18 + 3 * kMargin + h));
    EXPECT_EQ(grid.CustomRect(), QRect(kMargin, kMargin, 8 * 18, h));
    EXPECT_EQ(grid.CellRect({0, 0}), QRect(kMargin, h + 2 * kMargin, 18, 18));
    EXPECT_EQ(grid.CellRect({4, 7}), QRect(kMargin + 7 * 18, h + 2 * kMargin + 4 * 18, 18, 18));
    // Each swatch is its cell inset by 3 pixels on every side.
    EXPECT_EQ(grid.SwatchRect({0, 0}), grid.CellRect({0, 0}).adjusted(3, 3, -3, -3));
    // The custom button has no grid cell, so its cell rectangle is null.
    EXPECT_TRUE(grid.CellRect(ColourCell::Custom()).isNull());
    // The last cell lies inside the window, in window coordinates.
    EXPECT_TRUE(QRect(QPoint(), grid.WindowRect().size()).contains(grid.CellRect({4, 7})));
}

TEST(ColourPopupLayout, LongLabelWidensThePopup)
{
    ColourPopupGrid grid(kMargin, 0);
    grid.Layout(QPoint(0, 0), QSize(300, 13), kScreen, 21);
    // A label wider than the eight cells' 144 pixels widens the window to the label plus both
    // margins, and the custom button takes the label's width.
    EXPECT_EQ(grid.WindowRect().width(), 300 + 2 * kMargin);
    EXPECT_EQ(grid.CustomRect().width(), 300);
}

TEST(ColourPopupLayout, WideMarginsRaiseTheBoxSize)
{
    EXPECT_EQ(ColourPopupGrid(2, 0).BoxSize(), 18);
    EXPECT_EQ(ColourPopupGrid(5, 0).BoxSize(), 18);  // 18 - 2 * 5 - 7 = 1: still room
    EXPECT_EQ(ColourPopupGrid(6, 0).BoxSize(), 19);  // 2 * 6 + 7
}

// One screen-fit case: where the pop-up is asked to open and where it must end up; the name
// becomes the test's suffix.
struct ScreenFitRow {
    const char* name;
    QPoint at;
    QPoint expectedTopLeft;
};

class ColourPopupScreenFit : public ::testing::TestWithParam<ScreenFitRow> {};

TEST_P(ColourPopupScreenFit, StaysOnTheScreen)
{
    const ColourPopupGrid grid = LaidOut(0, GetParam().at);
    // At (1850, 500) the right edge 1998 passes 1920, so x becomes 1772; at y 1000 the bottom 1119
    // passes 1080, so the pop-up goes above the picker to 1000 - 119 - 21 = 860.
    EXPECT_EQ(grid.WindowRect().topLeft(), GetParam().expectedTopLeft);
    EXPECT_TRUE(kScreen.contains(grid.WindowRect())) << grid.WindowRect().x() << "," << grid.WindowRect().y();
}

// The pop-up is 148 x 119 here; the picker above it is 21 high.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColourPopupScreenFit,
    ::testing::Values(ScreenFitRow{"InTheMiddle", {500, 500}, {500, 500}},
                      ScreenFitRow{"RightEdgeMovesLeft", {1850, 500}, {1920 - 148, 500}},
                      ScreenFitRow{"LeftOfTheScreenMovesRight", {-30, 500}, {0, 500}},
                      ScreenFitRow{"BottomOpensAboveThePicker", {500, 1000}, {500, 1000 - 119 - 21}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Hit testing ---------------------------------------------------------------------

struct HitRow {
    const char* name;
    QPoint point;
    // nullopt: the point hits neither a cell nor the custom button.
    std::optional<ColourCell> expected;
};

class ColourPopupHitTest : public ::testing::TestWithParam<HitRow> {};

TEST_P(ColourPopupHitTest, PointsHitWhatIsDrawnThere)
{
    // Cells are 18-pixel squares from (2, 27): x 20 already falls in column 1, y 45 in row 1, and
    // the strip y 25..26 between the custom button and the grid hits nothing.
    EXPECT_EQ(LaidOut().HitTest(GetParam().point), GetParam().expected);
}

// Custom button: x 2..145, y 2..24; grid from (2, 27), cells of 18.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColourPopupHitTest,
    ::testing::Values(HitRow{"CustomButton", {70, 10}, ColourCell::Custom()},
                      HitRow{"FirstCellCorner", {2, 27}, ColourCell{0, 0}},
                      HitRow{"FirstCellLastPixel", {19, 44}, ColourCell{0, 0}},
                      HitRow{"NextColumn", {20, 44}, ColourCell{0, 1}},
                      HitRow{"NextRow", {19, 45}, ColourCell{1, 0}},
                      HitRow{"LastCell", {145, 116}, ColourCell{4, 7}},
                      HitRow{"LeftMargin", {1, 30}, std::nullopt},
                      HitRow{"StripUnderTheCustomButton", {30, 26}, std::nullopt},
                      HitRow{"RightMargin", {146, 30}, std::nullopt},
                      HitRow{"BottomMargin", {30, 117}, std::nullopt},
                      HitRow{"OutsideAbove", {30, -5}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Keyboard ------------------------------------------------------------------------

struct MoveRow {
    const char* name;
    ColourCell from;
    ColourPopupGrid::Move move;
    ColourCell to;
};

class ColourPopupKeys : public ::testing::TestWithParam<MoveRow> {};

TEST_P(ColourPopupKeys, MoveTo)
{
    // Navigate is static and needs no layout: left and right wrap within a row, up and down pass
    // through the custom button between the last and first rows, and down or right from None lands
    // on (0, 0).
    EXPECT_EQ(ColourPopupGrid::Navigate(GetParam().from, GetParam().move), GetParam().to);
}

using Move = ColourPopupGrid::Move;
INSTANTIATE_TEST_SUITE_P(
    Rows, ColourPopupKeys,
    ::testing::Values(MoveRow{"DownInside", {1, 3}, Move::Down, {2, 3}},
                      MoveRow{"DownFromLastRowToCustom", {4, 3}, Move::Down, ColourCell::Custom()},
                      MoveRow{"UpFromFirstRowToCustom", {0, 5}, Move::Up, ColourCell::Custom()},
                      MoveRow{"RightWrapsInTheRow", {2, 7}, Move::Right, {2, 0}},
                      MoveRow{"LeftWrapsInTheRow", {3, 0}, Move::Left, {3, 7}},
                      MoveRow{"DownFromNone", ColourCell::None(), Move::Down, {0, 0}},
                      MoveRow{"RightFromNone", ColourCell::None(), Move::Right, {0, 0}},
                      MoveRow{"UpFromCustom", ColourCell::Custom(), Move::Up, {4, 0}},
                      MoveRow{"LeftFromCustom", ColourCell::Custom(), Move::Left, {4, 7}},
                      MoveRow{"DownFromCustom", ColourCell::Custom(), Move::Down, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Selection -----------------------------------------------------------------------

TEST(ColourPopupSelection, InitialTableColourIsTheChosenCell)
{
    ColourPopupGrid grid = LaidOut(MakeColorRef(255, 104, 32));  // entry 9: row 1, column 1
    // The cell of the initial colour is the chosen one, at index 9 = 1 * 8 + 1.
    EXPECT_EQ(grid.Chosen(), (ColourCell{1, 1}));
    // Before any Select, the chosen cell is both highlighted and drawn sunken; other cells get no
    // edge.
    EXPECT_TRUE(grid.IsHighlighted({1, 1}));
    EXPECT_EQ(grid.EdgeOf({1, 1}), ColourPopupGrid::Edge::Sunken);
    EXPECT_FALSE(grid.IsHighlighted({1, 2}));
    EXPECT_EQ(grid.EdgeOf({1, 2}), ColourPopupGrid::Edge::None);

    grid.Select({1, 1});
    EXPECT_FALSE(grid.IsHighlighted({1, 1})) << "the chosen cell under the cursor is not highlighted";
    EXPECT_EQ(grid.EdgeOf({1, 1}), ColourPopupGrid::Edge::Sunken);
    // A current cell other than the chosen one is drawn raised.
    grid.Select({3, 3});
    EXPECT_EQ(grid.EdgeOf({3, 3}), ColourPopupGrid::Edge::Raised);
}

TEST(ColourPopupSelection, OtherInitialColourMarksNoCell)
{
    const ColourPopupGrid grid = LaidOut(MakeColorRef(1, 2, 3));
    // A colour in no entry makes Custom the chosen cell, so no grid cell is marked.
    EXPECT_EQ(grid.Chosen(), ColourCell::Custom());
    for (int i = 0; i < kColourCount; ++i) {
        // Cells are numbered row by row, eight to a row.
        const ColourCell cell{i / 8, i % 8};
        EXPECT_FALSE(grid.IsHighlighted(cell)) << cell;
        EXPECT_EQ(grid.EdgeOf(cell), ColourPopupGrid::Edge::None) << cell;
    }
}

TEST(ColourPopupSelection, EndReportsTheLastColourCellOrTheInitialColour)
{
    const int initial = MakeColorRef(1, 2, 3);
    ColourPopupGrid grid = LaidOut(initial);
    EXPECT_EQ(grid.EndColour(true, std::nullopt), initial) << "OK before any cell was current";

    // Select returns the previously current cell, the one to redraw; the first time that is None.
    EXPECT_EQ(grid.Select({2, 0}), ColourCell::None());
    EXPECT_EQ(grid.Select({2, 1}), (ColourCell{2, 0})) << "the cell to redraw";
    EXPECT_EQ(grid.CurrentColour(), MakeColorRef(255, 173, 91));
    EXPECT_EQ(grid.EndColour(true, std::nullopt), MakeColorRef(255, 173, 91));
    // Cancelling always ends with the initial colour, whatever cell is current.
    EXPECT_EQ(grid.EndColour(false, std::nullopt), initial);

    grid.Select(ColourCell::Custom());
    EXPECT_EQ(grid.CurrentColour(), MakeColorRef(255, 173, 91)) << "the custom button keeps the colour";
    // Only an accepted end on the custom button opens the colour dialog.
    EXPECT_TRUE(grid.NeedsCustomDialog(true));
    EXPECT_FALSE(grid.NeedsCustomDialog(false));
    // The dialog's answer wins when there is one; nullopt, a cancelled dialog, falls back to the
    // initial colour, not to the last cell.
    EXPECT_EQ(grid.EndColour(true, MakeColorRef(9, 8, 7)), MakeColorRef(9, 8, 7));
    EXPECT_EQ(grid.EndColour(true, std::nullopt), initial) << "dialog cancelled";
}

// ---- The button and its pop-up together --------------------------------------------

// Answers the colour dialog; a test that does not expect it fails when it opens.
class ScriptedColourDialog {
public:
    ScriptedColourDialog()
    {
        // SetHandler returns the handler it replaces, kept so the destructor can put it back and
        // no script outlives its test.
        m_previous = colourdialog::SetHandler([this](QWidget*, int initial) -> std::optional<int> {
            // Every call is recorded, expected or not, so tests can check the colour the dialog
            // was opened with.
            m_asked << initial;
            if (!m_expected) {
                ADD_FAILURE() << "colour dialog opened unexpectedly";
                return std::nullopt;
            }
            // The outer optional is set by Expect; an inner nullopt stands for the user
            // cancelling.
            return *m_answer;
        });
    }
    ~ScriptedColourDialog() { colourdialog::SetHandler(m_previous); }
    // nullopt: the user cancels.
    void Expect(std::optional<int> answer)
    {
        m_expected = true;
        m_answer = answer;
    }
    QList<int> Asked() const { return m_asked; }

private:
    colourdialog::Handler m_previous;
    bool m_expected = false;
    std::optional<std::optional<int>> m_answer;
    QList<int> m_asked;
};

class ColourPickerFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // kStart is in no table entry, so the pop-up opens with no cell chosen.
        m_picker.SetColour(kStart);
        m_picker.resize(80, m_picker.height());
        m_dialog.resize(200, 100);
        // Showing the dialog shows the picker, its child.
        m_dialog.show();
    }

    CColourPopup* Open()
    {
        m_picker.click();
        // The pop-up is created as a child of the picker, so findChild finds it; null if no pop-up
        // opened.
        m_popup = m_picker.findChild<CColourPopup*>();
        return m_popup;
    }
    static void Send(QWidget* popup, QEvent::Type type, const QPoint& at)
    {
        // Moves carry no button; a press holds the left button, and a release reports no buttons
        // still held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, popup->mapToGlobal(at), button,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Sent straight to the pop-up, so it is handled before this returns, without a trip
        // through the event queue.
        QCoreApplication::sendEvent(popup, &event);
    }
    QPoint Centre(CColourPopup* popup, const ColourCell& cell) const
    {
        return popup->Grid().CellRect(cell).center();
    }
    // The pop-up has deleted itself and the picker is no longer pushed.
    void ExpectClosed()
    {
        // Flushing deferred deletions lets a pop-up that called deleteLater actually go, so the
        // QPointer reads null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(m_popup.isNull());
        EXPECT_FALSE(m_picker.IsActive());
    }

    static constexpr int kStart = MakeColorRef(1, 2, 3);
    QDialog m_dialog;
    CColourPicker m_picker{&m_dialog};
    // Counts ColourChanged emissions, the signal the parent is told through.
    QSignalSpy m_changed{&m_picker, &CColourPicker::ColourChanged};
    ScriptedColourDialog m_colourDialog;
    // A QPointer, so a pop-up that deleted itself reads as null instead of dangling.
    QPointer<CColourPopup> m_popup;
};

TEST_F(ColourPickerFlow, ReleaseOnACellTakesItsColourAndTellsTheParent)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(m_picker.IsActive());
    // The pop-up opens right under the picker's bottom-left corner, in global coordinates.
    EXPECT_EQ(popup->geometry().topLeft(), m_picker.mapToGlobal(QPoint(0, m_picker.height())));

    Send(popup, QEvent::MouseMove, Centre(popup, {0, 3}));
    Send(popup, QEvent::MouseMove, Centre(popup, {2, 4}));
    EXPECT_EQ(m_picker.GetColour(), kStart) << "moving over colours leaves the picker alone";
    EXPECT_EQ(m_changed.count(), 0);

    Send(popup, QEvent::MouseButtonRelease, Centre(popup, {2, 4}));
    // The colour of cell (2, 4), taken only at the release.
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(127, 255, 212));
    EXPECT_EQ(m_changed.count(), 1);
    ExpectClosed();
}

TEST_F(ColourPickerFlow, ReleaseOutsideCancelsSilently)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Send(popup, QEvent::MouseMove, Centre(popup, {1, 1}));
    // A point left of and above the pop-up, outside it.
    Send(popup, QEvent::MouseButtonPress, QPoint(-20, -20));
    EXPECT_TRUE(popup->isVisible()) << "a press alone does not end the choice";
    Send(popup, QEvent::MouseButtonRelease, QPoint(-20, -20));
    EXPECT_EQ(m_picker.GetColour(), kStart);
    EXPECT_EQ(m_changed.count(), 0);
    ExpectClosed();
}

TEST_F(ColourPickerFlow, ReleaseOnTheMarginAcceptsTheLastCellPassedOver)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Send(popup, QEvent::MouseMove, Centre(popup, {4, 0}));
    // The margin hits no cell, so the release takes the current cell from the last move, (4, 0).
    Send(popup, QEvent::MouseMove, QPoint(1, popup->height() - 1));  // the bottom-left edge
    Send(popup, QEvent::MouseButtonRelease, QPoint(1, popup->height() - 1));
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(255, 228, 225));
    EXPECT_EQ(m_changed.count(), 1);
    ExpectClosed();

    popup = Open();
    ASSERT_NE(popup, nullptr);
    // (1, 1) is in the margin left of the custom button, and no move came first.
    Send(popup, QEvent::MouseButtonRelease, QPoint(1, 1));
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(255, 228, 225)) << "no cell passed: the colour it opened with";
    EXPECT_EQ(m_changed.count(), 2) << "still an accepted choice";
}

TEST_F(ColourPickerFlow, ChoosingTheSameColourAgainStillTellsTheParent)
{
    m_picker.SetColour(MakeColorRef(0, 0, 255));  // entry 13: row 1, column 5
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Grid().Chosen(), (ColourCell{1, 5}));
    Send(popup, QEvent::MouseMove, Centre(popup, {1, 5}));
    Send(popup, QEvent::MouseButtonRelease, Centre(popup, {1, 5}));
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(0, 0, 255));
    // ColourChanged is emitted even though the colour is unchanged.
    EXPECT_EQ(m_changed.count(), 1);
}

TEST_F(ColourPickerFlow, CustomButtonAsksTheColourDialog)
{
    m_colourDialog.Expect(MakeColorRef(12, 34, 56));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    const QPoint custom = popup->Grid().CustomRect().center();
    Send(popup, QEvent::MouseMove, custom);
    Send(popup, QEvent::MouseButtonRelease, custom);
    // The dialog is opened with the picker's colour at the time the pop-up opened.
    EXPECT_THAT(m_colourDialog.Asked(), ::testing::ElementsAre(kStart));
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(12, 34, 56));
    EXPECT_EQ(m_changed.count(), 1);
    ExpectClosed();
}

TEST_F(ColourPickerFlow, CancelledColourDialogStillTellsTheParent)
{
    m_colourDialog.Expect(std::nullopt);
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Send(popup, QEvent::MouseMove, Centre(popup, {0, 0}));  // a colour passed on the way
    const QPoint custom = popup->Grid().CustomRect().center();
    Send(popup, QEvent::MouseMove, custom);
    Send(popup, QEvent::MouseButtonRelease, custom);
    EXPECT_EQ(m_colourDialog.Asked().size(), 1);
    // The cancelled dialog falls back to kStart, not to cell (0, 0) passed on the way, yet the
    // choice still counts as accepted and emits once.
    EXPECT_EQ(m_picker.GetColour(), kStart);
    EXPECT_EQ(m_changed.count(), 1);
    ExpectClosed();
}

TEST_F(ColourPickerFlow, KeysMoveAndEnterOrEscEnd)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Down);   // (0, 0)
    QTest::keyClick(popup, Qt::Key_Left);   // wraps to (0, 7)
    QTest::keyClick(popup, Qt::Key_Down);   // (1, 7)
    EXPECT_EQ(popup->Grid().Current(), (ColourCell{1, 7}));
    // Escape cancels: the cell reached by the keys is dropped.
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_EQ(m_picker.GetColour(), kStart);
    EXPECT_EQ(m_changed.count(), 0);
    ExpectClosed();

    popup = Open();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Up);  // (4, 0)
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(m_picker.GetColour(), MakeColorRef(255, 228, 225));
    EXPECT_EQ(m_changed.count(), 1);
    ExpectClosed();
}

TEST_F(ColourPickerFlow, PopupClosedFromOutsideLeavesThePickerUsable)
{
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    Send(popup, QEvent::MouseMove, Centre(popup, {3, 3}));
    // Closing from outside, with no release or key, counts as a cancel: no new colour and no
    // signal.
    popup->close();
    EXPECT_EQ(m_picker.GetColour(), kStart);
    EXPECT_EQ(m_changed.count(), 0);
    ExpectClosed();
    EXPECT_NE(Open(), nullptr) << "the next click opens a new pop-up";
}

TEST_F(ColourPickerFlow, PickerDestroyedWhileTheColourDialogIsOpen)
{
    // A picker of its own on the heap, so the handler below can delete it while the dialog is
    // open.
    auto* picker = new CColourPicker(&m_dialog);
    m_colourDialog.Expect(MakeColorRef(5, 5, 5));
    colourdialog::Handler scripted;
    // The wrapper deletes the picker, then calls the scripted handler it replaced, so the dialog
    // still answers and records the call.
    scripted = colourdialog::SetHandler([&](QWidget* owner, int initial) {
        delete picker;  // the owner window drops the picker meanwhile
        return scripted(owner, initial);
    });
    picker->click();
    QPointer<CColourPopup> popup = picker->findChild<CColourPopup*>();
    ASSERT_FALSE(popup.isNull());
    const QPoint custom = popup->Grid().CustomRect().center();
    Send(popup, QEvent::MouseMove, custom);
    Send(popup, QEvent::MouseButtonRelease, custom);  // must touch neither the picker nor a deleted pop-up
    // Puts the scripted handler back before the lambda and its captured references go out of
    // scope.
    colourdialog::SetHandler(scripted);
    EXPECT_EQ(m_colourDialog.Asked().size(), 1);
    EXPECT_FALSE(popup.isNull()) << "deleted inside its own event handler";
    // Only now does the deferred deletion run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}

TEST_F(ColourPickerFlow, CellsShowTheirNamesAsTooltips)
{
    ProgramFolder folder;
    // A language with the names loaded, so the tooltip text is a real name.
    LanguageScope language(folder, QStringLiteral("EnglishUS"));
    CColourPopup* popup = Open();
    ASSERT_NE(popup, nullptr);
    const QPoint at = Centre(popup, {1, 1});
    QHelpEvent help(QEvent::ToolTip, at, popup->mapToGlobal(at));
    QCoreApplication::sendEvent(popup, &help);
    // Cell (1, 1) is entry 1 * 8 + 1 = 9.
    EXPECT_EQ(QToolTip::text(), ColourName(9));
    // Escape closes the pop-up before the test's widgets are torn down.
    QTest::keyClick(popup, Qt::Key_Escape);
}

// ---- Data exchange -------------------------------------------------------------------

TEST(DDXColourPicker, MovesTheColourBothWays)
{
    QDialog dialog;
    auto* group = new QGroupBox(&dialog);
    auto* direct = new CColourPicker(&dialog);
    auto* nested = new CColourPicker(group);
    // The control IDs the exchange looks the pickers up by.
    SetDlgCtrlID(direct, 1633);
    SetDlgCtrlID(nested, 1638);

    int first = MakeColorRef(255, 0, 0);
    int second = MakeColorRef(0, 0, 255);
    // false moves the variable into the picker.
    ASSERT_TRUE(DDX_ColourPicker(false, &dialog, 1633, first));
    // The nested picker sits in a group box, not directly in the dialog, and is still found by its
    // ID.
    ASSERT_TRUE(DDX_ColourPicker(false, &dialog, 1638, second));
    EXPECT_EQ(direct->GetColour(), first);
    EXPECT_EQ(nested->GetColour(), second);

    direct->SetColour(MakeColorRef(7, 8, 9));
    // true reads the picker's colour back into the variable.
    ASSERT_TRUE(DDX_ColourPicker(true, &dialog, 1633, first));
    EXPECT_EQ(first, MakeColorRef(7, 8, 9));

    int untouched = 42;
    // An ID with no control returns false and leaves the variable as it was.
    EXPECT_FALSE(DDX_ColourPicker(true, &dialog, 9999, untouched));
    EXPECT_EQ(untouched, 42);
    auto* other = new QWidget(&dialog);
    SetDlgCtrlID(other, 1700);
    EXPECT_FALSE(DDX_ColourPicker(false, &dialog, 1700, untouched)) << "not a picker";
}

}  // namespace
