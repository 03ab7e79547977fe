// The parameter editor's form: the tree and its pages, ticks that follow the
// selection across pages, page commands, the drawing of changed values, the
// splitter, the commands that need a drive, the values a read brings back,
// and the frame the main frame opens, relabels and hears closing.
#include "tests/support/EnglishProgramSuite.h"
#include "tests/support/LanguageScope.h"
#include "controls/ListInPlaceEdit.h"
#include "controls/MyListCtrl.h"
#include "params/ParaFrame.h"
#include "params/ParaView.h"
#include "params/ParaViewPages.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestParams.h"
#include "controls/SplitterBar.h"
#include "shell/core/VelmoraApp.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Every test reads and writes this one application-wide parameter state, so whatever a test leaves
// in it stays until TearDown resets it.
CSysParam& Sys()
{
    return theApp.m_SysParam;
}

// A small parameter table in address order: motor, drive, position and
// communication groups, an empty auxiliary group, a custom group naming a
// code without record.
void FillTables()
{
    // TestParam takes the code, minimum, maximum and default, and the current value starts at the
    // default: the H0C27 row shows value 3, default 3, minimum 0 and maximum 10.
    CParamRecord baud = TestParam("H0C02", 0, 7, 5);
    baud.m_nInput = 1;
    baud.m_nCurValue = 9;  // matches no option
    // Only the values 2, 5 and 7 have an option text, so the current value 9 leaves the value cell
    // empty and draws the row as changed.
    baud.m_arrOptions = {{2, QStringLiteral("2-9600")}, {5, QStringLiteral("5-57600")}, {7, QStringLiteral("7-115200")}};
    // Tests rely on these positions: index 4 is H0504, which a reload removes, and index 6 is
    // H0C02, which is edited in the list's own copy. H0503 has a negative minimum, so the values
    // -120 and -8 typed or read later are in range.
    Sys().m_arrParams = {TestParam("H0000", 0, 65535, 14000), TestParam("H0010", 1, 65535, 75),   TestParam("H0102", 0, 65535, 5),
                         TestParam("H0503", -9999, 9999, 50, 16, 1), TestParam("H0504", 0, 1048576, 0, 32), TestParam("H0506", 0, 65535, 0),
                         baud,                   TestParam("H0C26", 0, 1, 0),         TestParam("H0C27", 0, 10, 3)};
    // A group holds the records whose code starts with its prefix. H0D matches no record, so its
    // page is empty, and the tree shows each group as "prefix - name".
    Sys().m_arrGroups = {{QStringLiteral("H00"), QStringLiteral("Motor")},
                         {QStringLiteral("H01"), QStringLiteral("Drive")},
                         {QStringLiteral("H05"), QStringLiteral("Position")},
                         {QStringLiteral("H0C"), QStringLiteral("Communication")},
                         {QStringLiteral("H0D"), QStringLiteral("Auxiliary")}};
    // The custom page keeps this order, not address order. H9999 has no record, so it gives no
    // row.
    Sys().m_arrCustoms = {QStringLiteral("H0C02"), QStringLiteral("H9999"), QStringLiteral("H0503")};
    // The tree's root shows this name, padded with trailing spaces.
    Sys().m_strDSN = QStringLiteral("Servo_E.mdb");
}

// Codes keeps the records' order, so every comparison built on it also checks order.
QStringList Codes(const QList<CParamRecord>& records)
{
    QStringList codes;
    for (const CParamRecord& r : records)
        codes << r.m_strNum;
    return codes;
}

// Each test gets a freshly built, shown editor over the small table. Dialogs are replaced by hooks
// and the shared state is reset afterwards.
class ParaViewTest : public EnglishProgramSuite {
protected:
    // The tables are filled before the view is built. The first test checks the tree and page
    // without any refresh, so the view picks them up on construction.
    void SetUp() override
    {
        FillTables();
        m_view = std::make_unique<CParaView>(nullptr, Dialogs());
        m_view->resize(900, 600);
        // The view is shown so layout gives real widths for the column, splitter and scrolling
        // tests.
        m_view->show();
    }

    void TearDown() override
    {
        // The view is destroyed first, then the shared state is reset, so the next test starts
        // from FillTables alone.
        m_view.reset();
        Sys().ResetRuntimeState();
        // Tests that need a drive set this flag, so it is cleared here as well.
        Sys().m_bConnected = 0;
    }

    // Records what the editor hands to its dialogs instead of running them.
    CParaViewDialogs Dialogs()
    {
        CParaViewDialogs dialogs;
        // Each read adds one entry holding the codes it was handed, so m_reads counts reads as
        // well as showing their contents.
        dialogs.read = [this](const QList<CParamRecord>& records) { m_reads << Codes(records); };
        // The custom group hook does what closing that dialog does: it shows the custom group on
        // the editor view that is open.
        dialogs.customGroups = [](QWidget*) { OpenParamEditorView()->ShowCustomGroup(); };
        return dialogs;
    }

    CMyListCtrl& List() { return *m_view->m_listParams; }
    QTreeWidgetItem* Root() { return m_view->m_hRootItem; }
    // Finds a top-level group by the prefix stored under kGroupRole, not by its label. It returns
    // nullptr when no group has that prefix.
    QTreeWidgetItem* GroupItem(const QString& group)
    {
        for (int i = 0; i < Root()->childCount(); ++i)
            if (Root()->child(i)->data(0, CParaView::kGroupRole).toString() == group)
                return Root()->child(i);
        return nullptr;
    }
    // Selecting a tree item is what makes the view fill the list with that item's page.
    void Show(QTreeWidgetItem* item) { m_view->m_treeGroups->setCurrentItem(item); }
    // This is -1 when the current page has no row for the code.
    int RowOf(const QString& code) { return int(m_view->RowCodes().indexOf(code)); }
    // The user's tick: the space key on the row, as a click on its box.
    void Toggle(const QString& code)
    {
        const int row = RowOf(code);
        ASSERT_GE(row, 0) << qPrintable(code);
        // Column 0 is the tick column, the one with the empty title.
        List().setCurrentCell(row, 0);
        QTest::keyClick(&List(), Qt::Key_Space);
    }

    ScopedPrompts m_noOtherBox;  // a box no test expects fails it instead of waiting for a click
    std::unique_ptr<CParaView> m_view;
    QList<QStringList> m_reads;
};


// --- tree and pages ---------------------------------------------------------------

TEST_F(ParaViewTest, TreeHoldsRootGroupsAndCustomAndTheListShowsTheFirstGroup)
{
    // The root's label is the DSN followed by trailing spaces.
    EXPECT_EQ(Root()->text(0), QStringLiteral("Servo_E.mdb         "));
    QStringList labels;
    for (int i = 0; i < Root()->childCount(); ++i)
        labels << Root()->child(i)->text(0);
    EXPECT_THAT(labels, ElementsAre("H00 - Motor", "H01 - Drive", "H05 - Position", "H0C - Communication",
                                    "H0D - Auxiliary", "Custom group"));
    EXPECT_TRUE(Root()->isExpanded());
    // No tree item is selected at the start, yet the list already shows the first group's page.
    EXPECT_THAT(m_view->m_treeGroups->selectedItems(), IsEmpty());
    EXPECT_THAT(m_view->RowCodes(), ElementsAre("H0000", "H0010"));

    QStringList titles;
    for (int c = 0; c < List().columnCount(); ++c)
        titles << List().horizontalHeaderItem(c)->text();
    EXPECT_THAT(titles, ElementsAre("", "Code", "Name", "Value", "Default", "Unit", "Minimum", "Maximum"));
}

TEST_F(ParaViewTest, EachTreeItemShowsItsPage)
{
    // Each case pairs a tree item with the codes its page must show, in row order.
    const struct {
        QTreeWidgetItem* item;
        QStringList rows;
    } cases[] = {
        {Root(), Codes(Sys().m_arrParams)},
        {GroupItem("H05"), {"H0503", "H0504", "H0506"}},
        {m_view->CustomItem(), {"H0C02", "H0503"}},  // custom order; a code without record gives no row
        {GroupItem("H0D"), {}},
    };
    for (const auto& c : cases) {
        Show(c.item);
        EXPECT_EQ(m_view->RowCodes(), c.rows) << qPrintable(c.item->text(0));
    }

    // A refresh keeps the page of the selected item.
    Show(GroupItem("H05"));
    // RefreshList rebuilds from the selected item, not from the first group.
    m_view->RefreshList();
    EXPECT_THAT(m_view->RowCodes(), ElementsAre("H0503", "H0504", "H0506"));
}

TEST_F(ParaViewTest, RowsShowTheRecordsCells)
{
    Show(GroupItem("H0C"));
    const int row = RowOf("H0C27");
    QStringList cells;
    // Column 0, the tick box, has no text, so the cells are read from column 1 on.
    for (int c = 1; c < List().columnCount(); ++c)
        cells << List().GetItemText(row, c);
    EXPECT_THAT(cells, ElementsAre("H0C27", "Name of H0C27", "3", "3", "", "0", "10"));
    EXPECT_EQ(List().GetItemText(RowOf("H0C02"), 3), QString());  // value 9 matches no option
}

// The columns fit their texts and the name takes the rest of the width; a
// name longer than the rest makes the list scroll sideways rather than be cut.
TEST_F(ParaViewTest, ColumnsFitTheirTextsAndTheNameTakesTheFreeWidth)
{
    // Extreme bounds and a long name give the widest texts each column can hold.
    CParamRecord wide = TestParam("H0D00", -2147483647, 2147483647, 2147483647, 32);
    wide.m_strName = QStringLiteral("Encoder firmware version");
    wide.m_nCurValue = -2147483647;
    Sys().m_arrParams.append(wide);
    // The list keeps its own records, so the appended record must be handed to it before the H0D
    // page can show it.
    List().SetParameters(Sys().m_arrParams);
    m_view->resize(1400, 600);
    Show(GroupItem("H0D"));
    ASSERT_THAT(m_view->RowCodes(), ElementsAre("H0D00"));

    // Strictly less than the width means every title and cell has some room to spare in its
    // column.
    const auto fits = [this](const char* when) {
        const QFontMetrics metrics = List().fontMetrics();
        const QFontMetrics titles = List().horizontalHeader()->fontMetrics();
        for (int c = 1; c < List().columnCount(); ++c) {
            EXPECT_LT(titles.horizontalAdvance(List().horizontalHeaderItem(c)->text()), List().columnWidth(c))
                << when << ", title of column " << c;
            for (int row = 0; row < List().rowCount(); ++row)
                EXPECT_LT(metrics.horizontalAdvance(List().GetItemText(row, c)), List().columnWidth(c))
                    << when << ", column " << c << ": " << qPrintable(List().GetItemText(row, c));
        }
    };
    const auto total = [this] {
        int sum = 0;
        for (int c = 0; c < List().columnCount(); ++c)
            sum += List().columnWidth(c);
        return sum;
    };
    fits("wide view");
    // At 1400 pixels the texts leave free width, and the name column takes all of it, so the
    // columns add up exactly to the viewport.
    EXPECT_EQ(total(), List().viewport()->width()) << "the name takes the free width";

    // Narrower than the texts: nothing is cut, the list scrolls.
    m_view->resize(400, 600);
    // Lets the layout work queued by the resize run before measuring.
    QCoreApplication::processEvents();
    fits("narrow view");
    EXPECT_GT(total(), List().viewport()->width());

    // Wide again: the name grows back to the free width.
    m_view->resize(1400, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(total(), List().viewport()->width());

    // A value typed in place that is wider than its column widens it.
    const QString longValue = QStringLiteral("-2147483647-2147483647");
    // 22 characters is wider than any value column sized for the record's own texts.
    List().SetItemText(0, 3, longValue);
    EXPECT_LT(List().fontMetrics().horizontalAdvance(longValue), List().columnWidth(3));
}

// The column widths of a page of 20,000 rows come from a few measurements.
TEST(ParaViewWidestText, MeasuresOnlyTheTextsNearTheWidestEstimate)
{
    // 20,000 short texts and four longer ones. Under the estimate of 10 per character, the two
    // "123456" and the "999999" share the top estimate of 60, and "12345" comes in at 50.
    QStringList texts(20000, QStringLiteral("1234"));
    texts << QStringLiteral("123456") << QStringLiteral("12345") << QStringLiteral("999999") << QStringLiteral("123456");
    const auto estimate = [](const QString& text) { return int(text.size()) * 10; };
    QStringList measured;
    const auto measure = [&measured](const QString& text) {
        measured << text;
        // The measured widths are 63 for "999999", 58 for "123456" and 48 for "12345", so a text
        // that estimates no wider can measure wider.
        return int(text.size()) * 10 + (text == QLatin1String("999999") ? 3 : -2);  // wider and narrower glyphs
    };
    // The result is 63 from "999999". Only the texts tied at the top estimate are measured,
    // "123456" once despite appearing twice, and "12345", 10 below, is not measured.
    EXPECT_EQ(paraview::WidestText(texts, estimate, measure), 63);
    EXPECT_THAT(measured, ::testing::UnorderedElementsAre("123456", "999999"));

    measured.clear();
    // "12" estimates 20 but measures 18, and the larger estimate wins.
    EXPECT_EQ(paraview::WidestText({QStringLiteral("12")}, estimate, measure), 20) << "never below the estimate";
    EXPECT_EQ(paraview::WidestText({}, estimate, measure), 0);
}

// --- ticking ---------------------------------------------------------------------------

TEST_F(ParaViewTest, TicksFollowTheSelectionAcrossPagesWithOneRecordPerCode)
{
    // A tick on one page must show on every page holding the same code. The selection keeps one
    // record per code, in ticking order.
    Show(GroupItem("H05"));
    Toggle("H0503");
    Show(m_view->CustomItem());
    EXPECT_TRUE(List().GetCheck(RowOf("H0503")));
    Toggle("H0C02");
    Show(GroupItem("H0C"));
    EXPECT_TRUE(List().GetCheck(RowOf("H0C02")));
    EXPECT_FALSE(List().GetCheck(RowOf("H0C26")));
    // H0C26 was never ticked, and the two codes appear in the order they were ticked.
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0503", "H0C02"));

    Show(GroupItem("H05"));
    // Unticking H0503 on its group page also removes it from the custom page and from the
    // selection.
    Toggle("H0503");
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0C02"));
    Show(m_view->CustomItem());
    EXPECT_FALSE(List().GetCheck(RowOf("H0503")));
}

TEST_F(ParaViewTest, SelectPageAddsOnAGroupPageAndReplacesOnThePageOfAll)
{
    Show(GroupItem("H0C"));
    Toggle("H0C26");
    Show(GroupItem("H05"));
    // On a group page, the page's codes are appended after the selection already made.
    m_view->RunCommand(CParaView::ID_SELECT_PAGE);
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0C26", "H0503", "H0504", "H0506"));
    EXPECT_TRUE(List().GetCheck(0) && List().GetCheck(1) && List().GetCheck(2));

    m_view->RunCommand(CParaView::ID_DESELECT_PAGE);
    EXPECT_THAT(Codes(Sys().m_arrSelParams), ElementsAre("H0C26"));
    EXPECT_FALSE(List().GetCheck(0) || List().GetCheck(1) || List().GetCheck(2));

    Show(Root());
    // On the root page, the selection is replaced by all records.
    m_view->RunCommand(CParaView::ID_SELECT_PAGE);
    EXPECT_EQ(Codes(Sys().m_arrSelParams), Codes(Sys().m_arrParams));  // address order, not ticking order
    m_view->RunCommand(CParaView::ID_DESELECT_PAGE);
    EXPECT_THAT(Sys().m_arrSelParams, IsEmpty());
    EXPECT_TRUE(m_view->TickedCodes().isEmpty());
}

// --- drawing ------------------------------------------------------------------------------

TEST_F(ParaViewTest, ChangedValuesAreDrawnYellowOnDarkGrey)
{
    Show(Root());
    // CustomDraw returns a callback that, for a row, reports whether it is drawn as changed and
    // fills in the colours.
    const auto drawn = [this](const char* code) {
        QColor text, background;
        const bool changed = List().CustomDraw()(RowOf(QString::fromLatin1(code)), text, background);
        return changed ? text.name() + QLatin1Char('/') + background.name() : QStringLiteral("default");
    };
    EXPECT_EQ(drawn("H0503"), QStringLiteral("default"));
    EXPECT_EQ(drawn("H0C02"), QStringLiteral("#ffff00/#646464"));  // no option matches: value 0, default 5

    // An accepted in-place edit makes the row changed and ticks it.
    const int row = RowOf("H0503");
    // Double-clicking the value cell, column 3, opens the in-place editor.
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(row, 3)).center());
    ASSERT_TRUE(List().m_editInPlace);
    List().m_editInPlace->setText(QStringLiteral("-120"));
    QTest::keyClick(List().m_editInPlace, Qt::Key_Return);
    // The accepted edit is committed through posted events, so they are delivered before the
    // drawing is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(drawn("H0503"), QStringLiteral("#ffff00/#646464"));
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0503"));
}

// --- the tables changing under the editor ------------------------------------------------------

TEST_F(ParaViewTest, AReadAfterATableReloadLandsInTheRowsOfItsCodes)
{
    Show(GroupItem("H05"));
    // H0504 is ticked before the reload, so the selection holds a record whose code the reload
    // removes.
    Toggle("H0504");
    // The reload moves codes: a new parameter comes before the group's, one of its own is gone.
    QList<CParamRecord> params = Sys().m_arrParams;
    // Removes H0504 at index 4 and inserts H0502 at index 3, before H0503, so the page's codes
    // move to new rows.
    params.removeAt(4);
    params.insert(3, TestParam("H0502", 0, 100, 1));
    Sys().m_arrParams = params;
    List().SetParameters(Sys().m_arrParams);
    // The tree is rebuilt, so its old items are gone and the group is selected again from the new
    // tree.
    m_view->RefreshGroupTree();
    Show(GroupItem("H05"));
    ASSERT_THAT(m_view->RowCodes(), ElementsAre("H0502", "H0503", "H0506"));

    // Each result holds a value, an error code (0 means success) and a parameter code,
    // deliberately out of row order. The H0504 result names a code that no row or table record has
    // any more.
    Sys().m_arrReadResults = {{60, 0, QStringLiteral("H0506")},
                              {7, 0, QStringLiteral("H0502")},
                              {-8, 0, QStringLiteral("H0503")},
                              {9, 0, QStringLiteral("H0504")}};
    OpenParamEditorView()->AfterRead();

    QStringList shown;
    for (int row = 0; row < List().rowCount(); ++row)
        shown << List().GetItemText(row, 1) + '=' + List().GetItemText(row, 3);
    EXPECT_THAT(shown, ElementsAre("H0502=7", "H0503=-8", "H0506=60"));
    QStringList stored;
    for (const CParamRecord& r : Sys().m_arrParams)
        stored << r.m_strNum + '=' + QString::number(r.m_nCurValue);
    // Values are stored by code in the reloaded table. H0504's result reaches no record there.
    EXPECT_THAT(stored, ElementsAre("H0000=14000", "H0010=75", "H0102=5", "H0502=7", "H0503=-8", "H0506=60",
                                    "H0C02=9", "H0C26=0", "H0C27=3"));
    ASSERT_EQ(Sys().m_arrSelParams.size(), 1);
    EXPECT_EQ(Sys().m_arrSelParams.first().m_nCurValue, 9);  // the selection keeps the code the reload dropped
}

TEST_F(ParaViewTest, DrawingAndPagesFollowTheListsRecordsWhereverTheyChange)
{
    // The row of H0C02 is drawn as changed only through a record without
    // options: with its option record, whose value is the default, it is not.
    QList<CParamRecord>& records = List().m_arrListParams;
    // Index 6 is H0C02's option record, and 5 is its default.
    records[6].m_nCurValue = 5;
    Show(Root());
    const auto changed = [this] {
        QColor text, background;
        return List().CustomDraw()(RowOf(QStringLiteral("H0C02")), text, background);
    };
    ASSERT_EQ(List().GetItemText(RowOf("H0C02"), 3), QStringLiteral("5-57600"));
    EXPECT_FALSE(changed());

    // The renamed record now comes first among the records carrying H0C02, and that first record
    // decides how the row is drawn.
    records[0].m_strNum = QStringLiteral("H0C02");  // written in place: now the first record of the code
    EXPECT_TRUE(changed());
    // With the renamed record gone, the option record is again the first H0C02, and the row is no
    // longer changed.
    records.removeFirst();
    EXPECT_FALSE(changed());
    // After removeFirst, index 5 holds H0C02. Moving it to the front keeps the size but changes
    // every position, and the drawing still finds it by code.
    records.move(5, 0);  // same size, other places
    EXPECT_FALSE(changed());

    // The H0C page is built from the list's records, so a record added only there gets a row.
    records.append(TestParam("H0C50", 0, 1, 0));
    Show(GroupItem("H0C"));
    EXPECT_THAT(m_view->RowCodes(), ElementsAre("H0C02", "H0C26", "H0C27", "H0C50"));
}

TEST_F(ParaViewTest, ARefillTicksTheSelectionOnlyAndKeepsItsPlace)
{
    // Connected, so the read command runs instead of showing a box.
    Sys().m_bConnected = 1;
    // At 200 pixels high, the nine rows do not all fit, so the list can scroll.
    m_view->resize(900, 200);  // a list that scrolls
    Show(Root());
    Toggle("H0000");
    // The read makes the selection everything outside the H00 and H01 groups, which leaves H0000
    // ticked on screen but not selected.
    m_view->RunCommand(CParaView::IDC_READ_NONMOTOR);  // replaces the selection, leaves the tick of H0000
    ASSERT_TRUE(List().GetCheck(RowOf("H0000")));
    List().setCurrentCell(RowOf("H0C27"), 3);
    List().scrollToBottom();
    const int scrolled = List().verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    // The refill ticks exactly the selection, clears the current cell and selection, and keeps the
    // scroll position.
    m_view->RefreshList();
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0503", "H0504", "H0506", "H0C02", "H0C26", "H0C27"));
    EXPECT_EQ(List().currentRow(), -1);
    EXPECT_THAT(List().selectedItems(), IsEmpty());
    EXPECT_EQ(List().verticalScrollBar()->value(), scrolled);
}

// --- layout --------------------------------------------------------------------------------

TEST_F(ParaViewTest, SplitterDragMovesTreeListAndButtonsAndAResizeKeepsTheProportion)
{
    // Geometry is taken before the drag to compare against afterwards.
    const QRect tree = m_view->m_treeGroups->geometry();
    const QRect list = List().geometry();
    EXPECT_EQ(m_view->m_btnRead->x(), list.x());
    EXPECT_GT(m_view->m_btnRead->y(), list.bottom());

    // The tree grows by the 100 pixels, and the list's left edge and the buttons move with it
    // while its right edge stays put.
    m_view->OnSplitterMoved(100);
    // The layout that follows the drag rounds the new proportion to whole pixels.
    EXPECT_NEAR(m_view->m_treeGroups->width(), tree.width() + 100, 3);
    EXPECT_NEAR(List().x(), list.x() + 100, 3);
    EXPECT_EQ(List().geometry().right(), list.right());
    EXPECT_EQ(m_view->m_btnRead->x(), List().x());
    const double ratio = double(List().width()) / m_view->m_treeGroups->width();

    m_view->resize(1200, 700);
    // The list-to-tree ratio from the drag survives a resize of the whole view.
    EXPECT_NEAR(double(List().width()) / m_view->m_treeGroups->width(), ratio, 0.02);
    const QRect last = m_view->m_btnWriteNonDrive->geometry();
    EXPECT_LE(last.right(), List().geometry().right());
    EXPECT_GT(last.right(), List().geometry().right() - 5);  // five buttons fill the list's width
}

// --- commands that need the drive ------------------------------------------------------------

// Grey while no drive is connected; a command that comes all the same (a
// shortcut) opens nothing and says why, never nothing at all.
TEST_F(ParaViewTest, ReadAndWriteAreGreyWhileNoDriveIsConnectedAndSayWhy)
{
    const auto menuState = [this] {
        // The menu is built afresh each time, so its enabled states reflect the connection at that
        // moment.
        std::unique_ptr<QMenu> menu(m_view->BuildListMenu());
        QStringList items;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                items << QString::number(a->data().toInt()) + (a->isEnabled() ? "" : "-grey");
        return items;
    };
    Show(GroupItem("H05"));
    Toggle("H0503");

    // Only the two commands 2011 and 2010 depend on the connection; every other list command stays
    // enabled.
    EXPECT_THAT(menuState(), ElementsAre("2014", "2015", "2011-grey", "2010-grey", "2016", "2017", "2019", "2020",
                                         "2021", "2013"));
    {
        // This scope expects exactly this box, answered OK. A second box or a different text fails
        // the test.
        ScopedPrompts prompts;
        prompts.Expect(QStringLiteral("No drive is connected"), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_READ_PARAMS);
        EXPECT_EQ(prompts.Shown().size(), 1);
    }
    // No read was handed to the read hook.
    EXPECT_THAT(m_reads, IsEmpty());

    Sys().m_bConnected = 1;
    EXPECT_THAT(menuState(), ElementsAre("2014", "2015", "2011", "2010", "2016", "2017", "2019", "2020", "2021",
                                         "2013"));
    m_view->RunCommand(CParaView::ID_READ_PARAMS);
    // The read gets only the selection, here the one ticked code.
    EXPECT_THAT(m_reads, ElementsAre(QStringList{"H0503"}));

    std::unique_ptr<QMenu> tree(m_view->BuildTreeMenu());
    // The tree's menu starts with delete, then rename.
    EXPECT_EQ(tree->actions().at(0)->data().toInt(), CParaView::ID_DELETE_GROUP);
    EXPECT_EQ(tree->actions().at(1)->data().toInt(), CParaView::ID_RENAME_GROUP);
}

TEST_F(ParaViewTest, DriveCommandsOnAnEmptyListSayWhyAndOpenNoDialog)
{
    Sys().m_bConnected = 1;
    // Every drive command checks the page for rows first, so even though a drive is connected,
    // each one here only shows its message.
    Show(GroupItem("H0D"));  // a group without parameters
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {CParaView::ID_READ_PARAMS, "The list shows no parameters to read."},
        {CParaView::ID_WRITE_PARAMS, "The list shows no parameters to write."},
        {CParaView::IDC_READ_NONMOTOR, "The list shows no parameters."},
        {CParaView::IDC_WRITE_NONMOTOR, "The list shows no parameters."},
        {CParaView::IDC_WRITE_NONDRIVE, "The list shows no parameters."},
    };
    for (const auto& c : cases) {
        // A fresh scope for each command checks that each command shows its own message.
        ScopedPrompts prompts;
        prompts.Expect(QString::fromLatin1(c.text), prompt::IDOK);
        m_view->RunCommand(c.id);
    }
    EXPECT_THAT(m_reads, IsEmpty());
}

TEST_F(ParaViewTest, ReadingAllButMotorAndDriveMakesThemTheSelection)
{
    Sys().m_bConnected = 1;
    // The H0000 tick is made on another page, to show that the read replaces the whole selection.
    Show(GroupItem("H00"));
    Toggle("H0000");
    Show(GroupItem("H05"));
    // The selection becomes every code outside H00 and H01 in address order, whatever page is
    // shown, and the read gets the same list.
    m_view->RunCommand(CParaView::IDC_READ_NONMOTOR);
    const QStringList others = {"H0503", "H0504", "H0506", "H0C02", "H0C26", "H0C27"};
    EXPECT_EQ(Codes(Sys().m_arrSelParams), others);
    EXPECT_THAT(m_reads, ElementsAre(others));
    // The current page ticks the new selection's codes, and H0000 is no longer selected.
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0503", "H0504", "H0506"));
}

// --- values coming back --------------------------------------------------------------------------

TEST_F(ParaViewTest, AReadTakesSuccessfulValuesOnlyInRangeIntoTheRows)
{
    Show(GroupItem("H05"));
    Toggle("H0503");
    Toggle("H0506");
    CParamReadResult inRange, tooHigh, failed;
    inRange = {9000, 0, QStringLiteral("H0503")};
    tooHigh = {70000, 0, QStringLiteral("H0506")};
    // A nonzero error code marks the read of H0504 as failed, and H0504 was never ticked.
    failed = {7, 1002, QStringLiteral("H0504")};
    Sys().m_arrReadResults = {inRange, tooHigh, failed};

    OpenParamEditorView()->AfterRead();

    // Returns the value of the first record with the code, or -424242 when no record has it.
    const auto value = [](const QList<CParamRecord>& records, const char* code) {
        for (const CParamRecord& r : records)
            if (r.m_strNum == QLatin1String(code))
                return r.m_nCurValue;
        return -424242;
    };
    EXPECT_EQ(List().GetItemText(RowOf("H0503"), 3), QStringLiteral("9000"));
    // 70000 is above H0506's maximum of 65535.
    EXPECT_EQ(List().GetItemText(RowOf("H0506"), 3), QStringLiteral("0"));  // out of range: the row keeps its value
    EXPECT_EQ(List().GetItemText(RowOf("H0504"), 3), QStringLiteral("0"));  // failed read: no change
    // The out-of-range value still reaches the selection and the table. Only the row keeps its
    // value, and the log records why.
    EXPECT_EQ(value(Sys().m_arrSelParams, "H0506"), 70000);
    EXPECT_EQ(value(Sys().m_arrParams, "H0506"), 70000);
    EXPECT_EQ(value(Sys().m_arrParams, "H0503"), 9000);
    EXPECT_EQ(value(Sys().m_arrParams, "H0504"), 0);
    EXPECT_THAT(s_folder->Read(QStringLiteral("Velmora.log")).toStdString(),
                HasSubstr("The value read for H0506 is out of range (minimum 0, maximum 65535): 70000."));
    // A read leaves the ticks as they were.
    EXPECT_THAT(m_view->TickedCodes(), ElementsAre("H0503", "H0506"));
}

TEST_F(ParaViewTest, ClosingTheCustomGroupDialogShowsTheCustomGroup)
{
    Show(GroupItem("H00"));
    // The command runs the custom group hook, which selects the custom item and shows its page.
    m_view->RunCommand(CParaView::ID_CUSTOM_GROUP);
    EXPECT_EQ(m_view->m_treeGroups->selectedItems().value(0), m_view->CustomItem());
    EXPECT_THAT(m_view->RowCodes(), ElementsAre("H0C02", "H0503"));
}

// --- the frame ---------------------------------------------------------------------------------

TEST_F(ParaViewTest, FrameCarriesTheToolbarAndTellsTheMainFrameWhenItCloses)
{
    // The test's own view is destroyed first, so the frame's view is the only editor view open.
    m_view.reset();
    // The frame is created with new and deleted explicitly, so the test can watch its closing.
    auto* frame = new CParaFrame(nullptr, Dialogs());
    QStringList buttons;
    // Each toolbar entry is listed as its command id and shortcut, with "|" for a separator.
    for (QAction* a : frame->m_wndToolBar->actions())
        buttons << (a->isSeparator() ? QStringLiteral("|")
                                     : QString::number(a->data().toInt()) + ' ' + a->shortcut().toString());
    EXPECT_THAT(buttons, ElementsAre("2014 Ctrl+1", "2015 Ctrl+2", "|", "2011 Ctrl+3", "2010 Ctrl+4", "|",
                                     "2016 Ctrl+5", "2017 Ctrl+6", "|", "2019 Ctrl+7", "2013 Ctrl+8"));
    EXPECT_EQ(frame->m_wndToolBar->windowTitle(), QStringLiteral("Param Bar"));
    EXPECT_EQ(frame->CommandAction(2014)->toolTip(), QStringLiteral("Select the whole page (Ctrl+1)"));
    EXPECT_EQ(OpenParamEditorView(), frame->GetActiveView());

    // The status poll: buttons and the read and write commands follow the connection.
    EXPECT_FALSE(frame->CommandAction(2011)->isEnabled());
    // Enabling the drive buttons enables the read and write actions and the view's buttons
    // together.
    frame->EnableDriveButtons(true);
    EXPECT_TRUE(frame->CommandAction(2010)->isEnabled());
    EXPECT_TRUE(frame->GetActiveView()->m_btnWriteNonDrive->isEnabled());
    // The 2011 action follows the view's read button, so disabling only the button greys the
    // action as well.
    frame->GetActiveView()->m_btnRead->setEnabled(false);  // the poll may set the buttons alone
    EXPECT_FALSE(frame->CommandAction(2011)->isEnabled());

    Sys().m_bLoggedIn = 1;
    // The spy is attached before the delete, since the signal comes while the frame is being
    // destroyed.
    QSignalSpy closed(frame, &CParaFrame::ParaEditClosed);
    delete frame;
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(Sys().m_bLoggedIn, 0);  // closing the editor logs the user out
    // Once the frame is gone, no editor view is open.
    EXPECT_EQ(OpenParamEditorView(), nullptr);
}

TEST_F(ParaViewTest, ALanguageSwitchRelabelsColumnsButtonsTipsAndTree)
{
    m_view.reset();
    // A frame on the stack, destroyed when the test ends, after the language scope has closed.
    CParaFrame frame(nullptr, Dialogs());
    {
        LanguageScope chinese(*s_folder, QStringLiteral("ChineseS"));
        // Column titles and buttons, toolbar tips, and the tree each get relabelled by one of
        // these three calls, and all three run before anything is checked.
        frame.RelabelView();
        frame.SetToolTipTexts();
        frame.RefreshTables();
        CParaView& view = *frame.GetActiveView();
        EXPECT_EQ(view.m_listParams->horizontalHeaderItem(1)->text(), QStringLiteral("功能码"));
        EXPECT_EQ(view.m_btnRead->text(), QStringLiteral("读取"));
        EXPECT_EQ(frame.CommandAction(2014)->toolTip(), QStringLiteral("全选本页 (Ctrl+1)"));
        EXPECT_EQ(view.CustomItem()->text(0), QStringLiteral("自定义组"));
    }
}

}  // namespace
