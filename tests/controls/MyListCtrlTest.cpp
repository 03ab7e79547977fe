// The parameter list: typed values checked range first, an accepted edit
// reaching the three record copies once, the option drop-down, presses that
// must change nothing, and ticking rows across refilled pages.
#include "tests/support/EnglishProgramSuite.h"
#include "shell/core/LangText.h"
#include "tests/support/LanguageScope.h"
#include "controls/ListInPlaceCombo.h"
#include "controls/ListInPlaceEdit.h"
#include "controls/MyListCtrl.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestParams.h"
#include "shell/core/VelmoraApp.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <climits>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;

// Index of the value column, the only column where a double-click opens an editor in this layout.
constexpr int kValueColumn = 3;  // the editor's layout: check, code, name, value, default

// A record from 0 to 2 with the given current value, edited through a drop-down (m_nInput 1). Each
// option's text begins with its value.
CParamRecord OptionRecord(const char* code, int value)
{
    CParamRecord r = TestParam(code, 0, 2, value);
    r.m_nInput = 1;
    r.m_arrOptions = {{0, QStringLiteral("0-Off")}, {1, QStringLiteral("1-On")}, {2, QStringLiteral("2-Auto")}};
    return r;
}

// The text the list shows for a record. For a drop-down record it is the option whose value
// matches the current one, falling back to the plain number when none matches. Any other record
// shows the plain number.
QString CellText(const CParamRecord& r)
{
    if (r.m_nInput == 1) {
        for (const CParamOption& o : r.m_arrOptions)
            if (o.m_nValue == r.m_nCurValue)
                return o.m_strText;
    }
    return QString::number(r.m_nCurValue);
}

// Pointer to the first record with that code, or nullptr. It points into the list, so it is only
// valid while the list is unchanged.
const CParamRecord* Find(const QList<CParamRecord>& list, const QString& code)
{
    for (const CParamRecord& r : list)
        if (r.m_strNum == code)
            return &r;
    return nullptr;
}

// Counts every record with the code, so a duplicate in the selection shows up as 2.
int CountOf(const QList<CParamRecord>& list, const QString& code)
{
    int n = 0;
    for (const CParamRecord& r : list)
        n += r.m_strNum == code;
    return n;
}

// The codes in list order, used to check both membership and order of the selection.
QStringList Codes(const QList<CParamRecord>& list)
{
    QStringList codes;
    for (const CParamRecord& r : list)
        codes << r.m_strNum;
    return codes;
}

// Reaches the view option the delegate paints with, to click a check box exactly.
class TestList : public CMyListCtrl {
public:
    // initViewItemOption is protected in QAbstractItemView, hence the subclass. The style is asked
    // where it draws the check indicator for row's first cell, so a click lands on the box under
    // any style.
    QRect CheckRect(int row)
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(model()->index(row, 0));
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    }
};

// The system object holds a small parameter table; the list is filled like the
// parameter editor fills it, one group per page.
class ParamList : public EnglishProgramSuite {
protected:
    // "Not found" is what a missing language key yields, so the test stops early without the
    // language files. Page H00 shows the four H000x records, and page H01 shows only H0100. The
    // list starts on page H00.
    void SetUp() override
    {
        ASSERT_NE(GetLangString(QStringLiteral("IDS_MyListCtrl_1")), QStringLiteral("Not found"))
            << "the language files are missing: set VELMORA_PROGRAM_DIR to the built program folder";
        Sys().m_arrParams = {TestParam("H0001", 0, 100, 5), TestParam("H0002", -10, 10, 0), TestParam("H0003", INT_MIN, INT_MAX, 7),
                             OptionRecord("H0004", 1), TestParam("H0100", 0, 9, 3)};
        m_list = std::make_unique<TestList>();
        m_list->resize(640, 300);
        m_list->InsertColumn(0, QString(), Qt::AlignCenter, 30);
        m_list->InsertColumn(1, QStringLiteral("Code"));
        m_list->InsertColumn(2, QStringLiteral("Name"));
        m_list->InsertColumn(3, QStringLiteral("Value"));
        m_list->InsertColumn(4, QStringLiteral("Default"));
        m_list->show();
        FillPage(QStringLiteral("H00"));
    }

    // The list goes first so that nothing of it outlives the reset. The runtime state of the
    // shared application object is then reset for the next test.
    void TearDown() override
    {
        m_list.reset();
        Sys().ResetRuntimeState();
    }

    // The one parameter object of the application. Every test writes its tables, which is why
    // TearDown resets it.
    static CSysParam& Sys() { return theApp.m_SysParam; }

    // Shows one group and ticks the rows already selected, as the editor does.
    void FillPage(const QString& group)
    {
        // std::as_const keeps the range-for from detaching the shared QList. Rows are added only
        // for the group's records. A row is ticked when a record with its code is already in the
        // selection, which is how ticks survive a change of page.
        m_list->DeleteAllItems();
        for (const CParamRecord& r : std::as_const(m_list->m_arrListParams)) {
            if (r.m_strGroupNo != group)
                continue;
            const int row = m_list->InsertItem(m_list->GetItemCount(), QString());
            m_list->SetItemText(row, 1, r.m_strNum);
            m_list->SetItemText(row, 2, r.m_strName);
            m_list->SetItemText(row, kValueColumn, CellText(r));
            m_list->SetItemText(row, 4, QString::number(r.m_nDefaultValue));
            if (Find(Sys().m_arrSelParams, r.m_strNum))
                m_list->SetCheck(row, true);
        }
    }

    // -1 when no row shows the code.
    int RowOf(const QString& code) const
    {
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            if (m_list->GetItemText(row, 1) == code)
                return row;
        return -1;
    }

    // visualRect is in viewport coordinates, so mouse events built from it go to the viewport, not
    // the list itself.
    QPoint CellCentre(int row, int column) const
    {
        return m_list->visualRect(m_list->model()->index(row, column)).center();
    }

    void DoubleClick(int row, int column)
    {
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }

    // Opens the number edit on a row's value, types text and ends with Enter.
    void TypeIntoValue(const QString& code, const QString& text)
    {
        // A failing ASSERT here returns only from this helper, and the calling test goes on. The
        // posted events are flushed so that the edit's end has been handled before the caller
        // checks anything.
        DoubleClick(RowOf(code), kValueColumn);
        ASSERT_TRUE(m_list->m_editInPlace && !m_list->m_editInPlace->isHidden()) << qPrintable(code);
        m_list->m_editInPlace->setText(text);
        QTest::keyClick(m_list->m_editInPlace, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();  // the editor posts its end
    }

    void LoseFocus(QWidget* editor)
    {
        // The FocusOut is sent straight to the editor rather than by moving the real focus, so the
        // result does not depend on the window having focus.
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(editor, &out);
        QCoreApplication::sendPostedEvents();
    }

    void ClickCheckBox(int row)
    {
        // The click goes to the centre of the style's check indicator, not of the cell.
        const QPoint at = m_list->CheckRect(row).center();
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<TestList> m_list;
};

// --- the checks of a typed value, in the list's order --------------------------------

struct TypedCase {
    // Test name, also what PrintTo prints.
    const char* name;
    // Text typed into the editor.
    const char* text;
    // Range of the single record under test.
    int min, max;
    // The message expected in the one box, if any.
    const char* boxKey;  // nullptr: no box
    // The record's value in both tables afterwards.
    int value;           // the record's value afterwards
    // The value cell's text afterwards.
    const char* cell;    // the cell's text afterwards
    // Whether the row is ticked and present in the selection.
    bool ticked;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListTypedValue : public ParamList, public ::testing::WithParamInterface<TypedCase> {};

// The list and the system object each hold just one record with the row's range and the value 5.
// AllowUnexpected records the boxes instead of failing on them. At most one box may appear.
// Afterwards the editor must be hidden and shrunk to an empty rectangle.
TEST_P(ListTypedValue, IsCheckedRangeFirstThenEmptyThenDecimalPoint)
{
    const TypedCase& c = GetParam();
    CParamRecord record = TestParam("H0001", c.min, c.max, 5);
    m_list->SetParameters({record});
    Sys().m_arrParams = {record};

    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    TypeIntoValue(QStringLiteral("H0001"), QString::fromLatin1(c.text));
    LoseFocus(m_list->m_editInPlace);  // the second end of an Enter changes nothing

    if (c.boxKey) {
        ASSERT_EQ(prompts.Shown().size(), 1);
        const auto box = prompts.Shown().first();
        const QString key = QString::fromLatin1(c.boxKey);
        // Only the range message is formatted with the minimum and maximum. The other messages
        // take no arguments.
        EXPECT_EQ(box.text, key == QLatin1String("IDS_MyListCtrl_1") ? LangFormat(c.boxKey, c.min, c.max)
                                                                      : LangFormat(c.boxKey));
        // The caption's key is the message key's number plus one. For "IDS_MyListCtrl_5", section
        // 2 after splitting on '_' is "5", so the caption is "IDS_MyListCtrl_6".
        const int captionKey = key.section(QLatin1Char('_'), 2).toInt() + 1;
        EXPECT_EQ(box.caption, GetLangString(QStringLiteral("IDS_MyListCtrl_%1").arg(captionKey)));
        EXPECT_EQ(box.type, unsigned(prompt::MB_ICONERROR));
    } else {
        EXPECT_TRUE(prompts.Shown().isEmpty()) << qPrintable(prompts.Texts().join(QLatin1Char('|')));
    }
    EXPECT_EQ(m_list->GetItemText(0, kValueColumn), QString::fromLatin1(c.cell));
    EXPECT_EQ(m_list->m_arrListParams.at(0).m_nCurValue, c.value);
    EXPECT_EQ(Sys().m_arrParams.at(0).m_nCurValue, c.value);
    EXPECT_EQ(m_list->GetCheck(0), c.ticked);
    EXPECT_EQ(Sys().m_arrSelParams.size(), c.ticked ? 1 : 0);
    EXPECT_TRUE(m_list->m_editInPlace->isHidden());
    EXPECT_EQ(m_list->m_editInPlace->geometry(), QRect(0, 0, 0, 0));
}

// The range is checked first. Empty text counts as 0, so it gets the range message in 1 to 10 but
// the empty message in 0 to 10. "0.5" in 1 to 10 gets the range message, not the decimal one.
// Values beyond 32 bits are refused, not clamped. Text that equals the current value, even written
// as "+05", changes nothing and leaves the row unticked.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListTypedValue,
    ::testing::Values(
        TypedCase{"EmptyOutsideARangeWithoutZero", "", 1, 10, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"EmptyInARangeWithZero", "", 0, 10, "IDS_MyListCtrl_3", 5, "5", false},
        TypedCase{"DecimalInRange", "1.5", 0, 10, "IDS_MyListCtrl_5", 5, "5", false},
        TypedCase{"DecimalOutOfRange", "0.5", 1, 10, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"AboveMaximum", "101", 0, 100, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"BelowSignedMinimum", "-11", -10, 10, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"SignedValue", "-3", -10, 10, nullptr, -3, "-3", true},
        // A text that is no whole number gets the range message, also when
        // its leading number or the 0 it would read as lies in the range.
        TypedCase{"TextAfterTheNumberIsRefused", "12abc", 0, 100, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"NoNumberIsRefused", "abc", 0, 100, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"SignAloneIsRefused", "-", -10, 10, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"HexadecimalIsRefused", "0x10", 0, 100, "IDS_MyListCtrl_1", 5, "5", false},
        TypedCase{"BlanksAroundANumberAreNoFault", " 42 ", 0, 100, nullptr, 42, "42", true},
        TypedCase{"ThirtyTwoBitMinimum", "-2147483648", INT_MIN, INT_MAX, nullptr, INT_MIN, "-2147483648", true},
        TypedCase{"ThirtyTwoBitMaximum", "2147483647", INT_MIN, INT_MAX, nullptr, INT_MAX, "2147483647", true},
        TypedCase{"BeyondThirtyTwoBitsIsNotClamped", "2147483648", INT_MIN, INT_MAX, "IDS_MyListCtrl_1", 5, "5",
                  false},
        TypedCase{"BelowThirtyTwoBitsIsNotClamped", "-2147483649", INT_MIN, INT_MAX, "IDS_MyListCtrl_1", 5, "5",
                  false},
        TypedCase{"SameTextChangesNothing", "5", 0, 100, nullptr, 5, "5", false},
        TypedCase{"SameNumberChangesNothing", "+05", 0, 100, nullptr, 5, "5", false}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// A refused text leaves a row as the last accepted edit left it: its value in
// every copy and its tick.
TEST_F(ParamList, RefusedTextKeepsTheEditedValueAndTheTick)
{
    // The first edit, 42, is accepted and ticks the row. The second text is refused with the range
    // message for 0 to 100. The cell, both tables and the single selected copy must still hold 42,
    // and the tick must remain.
    ScopedPrompts prompts;
    prompts.AllowUnexpected();
    TypeIntoValue(QStringLiteral("H0001"), QStringLiteral("42"));
    LoseFocus(m_list->m_editInPlace);
    ASSERT_TRUE(prompts.Shown().isEmpty());
    TypeIntoValue(QStringLiteral("H0001"), QStringLiteral("12abc"));
    LoseFocus(m_list->m_editInPlace);

    ASSERT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(prompts.Shown().first().text, LangFormat("IDS_MyListCtrl_1", 0, 100));
    const int row = RowOf(QStringLiteral("H0001"));
    EXPECT_EQ(m_list->GetItemText(row, kValueColumn), QStringLiteral("42"));
    EXPECT_TRUE(m_list->GetCheck(row));
    EXPECT_EQ(Find(m_list->m_arrListParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    ASSERT_EQ(CountOf(Sys().m_arrSelParams, QStringLiteral("H0001")), 1);
    EXPECT_EQ(Find(Sys().m_arrSelParams, QStringLiteral("H0001"))->m_nCurValue, 42);
}

// --- an accepted edit --------------------------------------------------------------

class AcceptedEdit : public ParamList, public ::testing::WithParamInterface<bool> {};

// The parameter decides whether a stale copy of H0001, with value 99, is already in the selection
// between H0004 and H0100. After the edit there is exactly one H0001 carrying 42. A copy already
// present keeps its place; otherwise the new copy goes to the end. The table keeps all five
// records.
TEST_P(AcceptedEdit, ReachesEachCopyOnceAndTicksTheRow)
{
    const bool alreadySelected = GetParam();
    CParamRecord stale = Sys().m_arrParams.at(0);
    stale.m_nCurValue = 99;
    Sys().m_arrSelParams = {Sys().m_arrParams.at(3)};
    if (alreadySelected)
        Sys().m_arrSelParams.append(stale);
    Sys().m_arrSelParams.append(Sys().m_arrParams.at(4));

    ScopedPrompts prompts;  // no box expected
    TypeIntoValue(QStringLiteral("H0001"), QStringLiteral("42"));
    // The loss of focus after the Enter ends the edit a second time.
    LoseFocus(m_list->m_editInPlace);

    const int row = RowOf(QStringLiteral("H0001"));
    EXPECT_EQ(m_list->GetItemText(row, kValueColumn), QStringLiteral("42"));
    EXPECT_TRUE(m_list->GetCheck(row));
    EXPECT_EQ(Find(m_list->m_arrListParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    EXPECT_EQ(CountOf(Sys().m_arrSelParams, QStringLiteral("H0001")), 1);
    EXPECT_EQ(Find(Sys().m_arrSelParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    if (alreadySelected)
        EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0004", "H0001", "H0100"));
    else
        EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0004", "H0100", "H0001"));
    // The other records keep their values.
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0002"))->m_nCurValue, 0);
    EXPECT_EQ(Sys().m_arrParams.size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Selection, AcceptedEdit, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Readable instance names for the two selection cases.
                             return std::string(info.param ? "AlreadySelected" : "NotSelected");
                         });

TEST_F(ParamList, AListKeptToItselfChangesOnlyItsOwnRecords)
{
    // With m_bEditsReachTables false, the edit changes and ticks only the list's own record. The
    // system's value stays 5, and its selection stays empty.
    m_list->m_bEditsReachTables = false;
    ScopedPrompts prompts;
    TypeIntoValue(QStringLiteral("H0001"), QStringLiteral("42"));
    EXPECT_EQ(Find(m_list->m_arrListParams, QStringLiteral("H0001"))->m_nCurValue, 42);
    EXPECT_TRUE(m_list->GetCheck(RowOf(QStringLiteral("H0001"))));
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0001"))->m_nCurValue, 5);
    EXPECT_TRUE(Sys().m_arrSelParams.isEmpty());
}

TEST_F(ParamList, LosingTheFocusEndsTheEditAsEnterWould)
{
    ScopedPrompts prompts;
    // 11 is outside -10 to 10. The box must be shown once and is answered with OK. The cell keeps
    // 0.
    prompts.Expect(LangFormat("IDS_MyListCtrl_1", -10, 10), prompt::IDOK);
    const int row = RowOf(QStringLiteral("H0002"));

    DoubleClick(row, kValueColumn);
    m_list->m_editInPlace->setText(QStringLiteral("11"));
    LoseFocus(m_list->m_editInPlace);
    EXPECT_EQ(prompts.Shown().size(), 1);
    EXPECT_EQ(m_list->GetItemText(row, kValueColumn), QStringLiteral("0"));

    // A second, valid edit ended only by the focus loss is accepted and reaches the selection with
    // -7.
    DoubleClick(row, kValueColumn);
    m_list->m_editInPlace->setText(QStringLiteral("-7"));
    LoseFocus(m_list->m_editInPlace);
    EXPECT_EQ(m_list->GetItemText(row, kValueColumn), QStringLiteral("-7"));
    EXPECT_EQ(Find(Sys().m_arrSelParams, QStringLiteral("H0002"))->m_nCurValue, -7);
}

// The second double-click comes before the first editor has posted its end. The pending 77 must
// still land on H0001, not on H0002. H0002 keeps 0, and the editor reopens on H0002 with m_recEdit
// set to that row's record.
TEST_F(ParamList, DoubleClickElsewhereFinishesTheOpenEditInItsOwnRow)
{
    ScopedPrompts prompts;
    DoubleClick(RowOf(QStringLiteral("H0001")), kValueColumn);
    m_list->m_editInPlace->setText(QStringLiteral("77"));
    // The next double-click arrives before the editor's posted end.
    DoubleClick(RowOf(QStringLiteral("H0002")), kValueColumn);
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(m_list->GetItemText(RowOf(QStringLiteral("H0001")), kValueColumn), QStringLiteral("77"));
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0001"))->m_nCurValue, 77);
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0002"))->m_nCurValue, 0);
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0001"));
    EXPECT_FALSE(m_list->m_editInPlace->isHidden());  // now open on H0002
    EXPECT_EQ(m_list->m_recEdit.m_strNum, QStringLiteral("H0002"));
}

TEST_F(ParamList, EditEndAfterTheRowsWereRefilledChangesNoRecord)
{
    ScopedPrompts prompts;
    DoubleClick(RowOf(QStringLiteral("H0001")), kValueColumn);
    m_list->m_editInPlace->setText(QStringLiteral("50"));
    // After the refill, row 0 is H0100.
    FillPage(QStringLiteral("H01"));  // the owner shows another group meanwhile
    QTest::keyClick(m_list->m_editInPlace, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();

    // The Enter after the refill writes into neither the record that was edited nor the record now
    // shown in that row. It only hides the editor.
    EXPECT_EQ(m_list->GetItemText(0, kValueColumn), QStringLiteral("3"));
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0001"))->m_nCurValue, 5);
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0100"))->m_nCurValue, 3);
    EXPECT_TRUE(Sys().m_arrSelParams.isEmpty());
    EXPECT_TRUE(m_list->m_editInPlace->isHidden());
}

// --- the option drop-down ------------------------------------------------------------

TEST_F(ParamList, ChoosingAnotherOptionTakesItsValueAndTheSameOneChangesNothing)
{
    ScopedPrompts prompts;
    const int row = RowOf(QStringLiteral("H0004"));
    DoubleClick(row, kValueColumn);
    CListInPlaceCombo* combo = m_list->m_comboInPlace;
    ASSERT_TRUE(combo && !combo->isHidden());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("1-On"));
    EXPECT_TRUE(!m_list->m_editInPlace || m_list->m_editInPlace->isHidden());

    combo->setCurrentIndex(1);
    emit combo->activated(1);  // the current option again
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(combo->isHidden());
    EXPECT_FALSE(m_list->GetCheck(row));
    EXPECT_TRUE(Sys().m_arrSelParams.isEmpty());

    // Choosing another option writes its value into each copy once and shows its text. The focus
    // loss that follows only hides the combo again and shrinks it to an empty rectangle.
    DoubleClick(row, kValueColumn);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    QCoreApplication::sendPostedEvents();
    LoseFocus(combo);  // the second end only hides the hidden combo

    EXPECT_EQ(m_list->GetItemText(row, kValueColumn), QStringLiteral("2-Auto"));
    EXPECT_TRUE(m_list->GetCheck(row));
    EXPECT_EQ(Find(m_list->m_arrListParams, QStringLiteral("H0004"))->m_nCurValue, 2);
    EXPECT_EQ(Find(Sys().m_arrParams, QStringLiteral("H0004"))->m_nCurValue, 2);
    EXPECT_EQ(CountOf(Sys().m_arrSelParams, QStringLiteral("H0004")), 1);
    EXPECT_EQ(combo->geometry(), QRect(0, 0, 0, 0));
}

// --- double-clicks and presses that open nothing ----------------------------------------

TEST_F(ParamList, DoubleClickOutsideTheValueColumnOpensNoEditorButRecordsTheCell)
{
    // Double-clicking the name column opens no editor. Neither editor is even created, yet the
    // row, the column, the row's record and the cell's old text are all stored.
    DoubleClick(RowOf(QStringLiteral("H0002")), 2);
    EXPECT_EQ(m_list->m_nEditRow, RowOf(QStringLiteral("H0002")));
    EXPECT_EQ(m_list->m_nEditSubItem, 2);
    EXPECT_EQ(m_list->m_recEdit.m_strNum, QStringLiteral("H0002"));
    EXPECT_EQ(m_list->m_strOldText, QStringLiteral("Name of H0002"));
    EXPECT_EQ(m_list->m_editInPlace, nullptr);
    EXPECT_EQ(m_list->m_comboInPlace, nullptr);
}

TEST_F(ParamList, RowWithoutARecordOpensNoEditor)
{
    // The row shows code H0999, but no record has that code, so a double-click on its value opens
    // nothing.
    const int row = m_list->InsertItem(m_list->GetItemCount(), QString());
    m_list->SetItemText(row, 1, QStringLiteral("H0999"));
    m_list->SetItemText(row, kValueColumn, QStringLiteral("1"));
    DoubleClick(row, kValueColumn);
    EXPECT_EQ(m_list->m_editInPlace, nullptr);
}

TEST_F(ParamList, PressesBelowTheRowsChangeNothing)
{
    // These clicks set m_recClicked to H0002 and m_recRightClicked to H0003, so that any later
    // change to them would show.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, CellCentre(2, 2));
    ASSERT_EQ(m_list->m_recClicked.m_strNum, QStringLiteral("H0002"));
    ASSERT_EQ(m_list->m_recRightClicked.m_strNum, QStringLiteral("H0003"));
    const auto selected = m_list->selectionModel()->selectedRows();
    QSignalSpy rightClicks(m_list.get(), &CMyListCtrl::RightClicked);

    // Five rows fit well within the 300 pixel height, so a point 5 pixels above the viewport's
    // bottom hits no cell, as the ASSERT confirms.
    const QPoint below(40, m_list->viewport()->height() - 5);
    ASSERT_FALSE(m_list->indexAt(below).isValid());
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, below);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, below);

    // None of the presses below the rows changes the stored records or the selection. None emits
    // RightClicked, and none moves the edit row or column off -1.
    EXPECT_EQ(m_list->m_recClicked.m_strNum, QStringLiteral("H0002"));
    EXPECT_EQ(m_list->m_recRightClicked.m_strNum, QStringLiteral("H0003"));
    EXPECT_EQ(m_list->selectionModel()->selectedRows(), selected);
    EXPECT_EQ(rightClicks.count(), 0);
    EXPECT_EQ(m_list->m_nEditRow, -1);
    EXPECT_EQ(m_list->m_nEditSubItem, -1);
}

// --- ticking --------------------------------------------------------------------

TEST_F(ParamList, TickingAcrossPagesKeepsOneRecordPerCode)
{
    // The owner's handling of a check-box click (the parameter editor's).
    QObject::connect(m_list.get(), &CMyListCtrl::CheckBoxClicked, [this](int, bool checked) {
        // The handler reads m_recClicked, so the list must store the clicked row's record before
        // it emits CheckBoxClicked.
        if (checked)
            CMyListCtrl::AddSelectedParameter(m_list->m_recClicked);
        else
            CMyListCtrl::RemoveSelectedParameter(m_list->m_recClicked);
    });

    // Ticks on two pages add records in click order. Returning to page H00 re-ticks H0002 from the
    // selection. Unticking it removes only that record.
    ClickCheckBox(RowOf(QStringLiteral("H0002")));
    ClickCheckBox(RowOf(QStringLiteral("H0004")));
    FillPage(QStringLiteral("H01"));
    ClickCheckBox(RowOf(QStringLiteral("H0100")));
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0002", "H0004", "H0100"));

    FillPage(QStringLiteral("H00"));
    EXPECT_TRUE(m_list->GetCheck(RowOf(QStringLiteral("H0002"))));
    EXPECT_FALSE(m_list->GetCheck(RowOf(QStringLiteral("H0001"))));
    ClickCheckBox(RowOf(QStringLiteral("H0002")));
    EXPECT_FALSE(m_list->GetCheck(RowOf(QStringLiteral("H0002"))));
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0004", "H0100"));
}

TEST_F(ParamList, KeyColumnTwoLeftOfAnotherEditColumn)
{
    // The dialogs of other windows edit column 2 with the key in column 0.
    auto list = std::make_unique<CMyListCtrl>();
    // Here the value is edited in column 2, and the code is the text InsertItem puts in column 0.
    list->m_nEditColumn = 2;
    list->SetParameters({TestParam("Mt_07", 0, 5000, 100)});
    list->InsertColumn(0, QStringLiteral("Code"));
    list->InsertColumn(1, QStringLiteral("Name"));
    list->InsertColumn(2, QStringLiteral("Value"));
    list->resize(400, 200);
    list->show();
    list->InsertItem(0, QStringLiteral("Mt_07"));
    list->SetItemText(0, 2, QStringLiteral("100"));

    ScopedPrompts prompts;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    ASSERT_TRUE(list->m_editInPlace && !list->m_editInPlace->isHidden());
    list->m_editInPlace->setText(QStringLiteral("250"));
    QTest::keyClick(list->m_editInPlace, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();

    // The accepted 250 reaches the list's own record, ticks the row and adds Mt_07 to the system's
    // selection. No record with that code is added to m_arrParams.
    EXPECT_EQ(list->m_arrListParams.at(0).m_nCurValue, 250);
    EXPECT_TRUE(list->GetCheck(0));
    EXPECT_EQ(Sys().m_arrParams.size(), 5);  // no record of that code there: nothing added
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("Mt_07"));
}

TEST_F(ParamList, CustomDrawColoursTheRowsTheOwnerAsksFor)
{
    const QColor back(100, 100, 100);
    // The callback is asked per row and fills the colours only when it returns true. Here that is
    // only for row 1, with yellow text on grey.
    m_list->SetCustomDraw([&](int row, QColor& text, QColor& background) {
        if (row != 1)
            return false;
        text = QColor(255, 255, 0);
        background = back;
        return true;
    });
    const QImage image = m_list->viewport()->grab().toImage();
    // The pixel is taken 3 pixels inside the right edge of the default column, away from the short
    // text drawn at its left. So it shows the background: grey for row 1 and anything else for row
    // 0.
    auto pixelNearRightEdge = [&](int row) {
        const QRect cell = m_list->visualRect(m_list->model()->index(row, 4));
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };
    EXPECT_EQ(pixelNearRightEdge(1), back);
    EXPECT_NE(pixelNearRightEdge(0), back);
}

}  // namespace
