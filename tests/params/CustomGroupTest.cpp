// The custom groups dialog on a copy of the shipped English database: codes
// added and removed reach table CUSTOMS in the file and the reloaded
// m_arrCustoms, only after a click arms the command, and closing the dialog
// asks the open editor to show the custom group.
#include "shell/db/ADODataBase.h"
#include "shell/db/ADORecordset.h"
#include "shell/core/ControlId.h"
#include "params/DlgParamCustom.h"
#include "tests/support/LanguageScope.h"
#include "params/ParamEditorLink.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "shell/core/VelmoraApp.h"

#include <QAbstractButton>
#include <QTableWidget>
#include <QTest>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The shipped default custom group, in its table order.
const QStringList kShippedGroup = {"H0200", "H0900", "H0901", "H0815", "H0800",
                                   "H0801", "H0802", "H0705", "H0506", "H0604"};

// Counts the dialog's requests to show the custom group. SetUp registers it as the open editor so
// the close tests can check that each way of closing asks exactly once.
class FakeEditorView : public IParamEditorView {
public:
    void AfterRead() override {}
    void ShowCustomGroup() override { ++m_nShown; }
    int m_nShown = 0;
};

// Each test points theApp.m_SysParam at the folder's copy of Servo_E.mdb and loads it. TearDown
// closes it and restores the saved paths, so the global holds nothing from one test into the next.
class CustomGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        CSysParam& sys = theApp.m_SysParam;
        m_savedDataDir = sys.m_strDataDir;
        m_savedDsn = sys.m_strDSN;
        sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QStringLiteral("Servo_E.mdb");
        // The order is open, then parameters, then customs. Checking m_arrCustoms against
        // kShippedGroup makes every test start from the same ten codes.
        ASSERT_EQ(sys.OpenDatabase(), 1);
        ASSERT_EQ(sys.LoadParameters(), 1);
        ASSERT_EQ(sys.LoadCustoms(), 1);
        ASSERT_EQ(sys.m_arrCustoms, kShippedGroup);
        // Registered only after loading succeeds. A failed ASSERT above returns before this line,
        // leaving no view registered.
        SetOpenParamEditorView(&m_view);
    }

    void TearDown() override
    {
        // Unregistered first, because m_view is a fixture member that dies after TearDown. Without
        // this, the global would keep a pointer into a destroyed fixture.
        SetOpenParamEditorView(nullptr);
        CSysParam& sys = theApp.m_SysParam;
        // The recordset is closed before the connection it reads through.
        sys.m_Recordset.Close();
        sys.m_Database.Close();
        // Cleared so rows a test appended, such as the quoted code, cannot reach the next test's
        // lists.
        sys.m_arrParams.clear();
        sys.m_arrCustoms.clear();
        sys.m_strDataDir = m_savedDataDir;
        sys.m_strDSN = m_savedDsn;
    }

    // Table CUSTOMS as the file holds it, read through a connection of its own.
    QStringList CodesInFile() const
    {
        // Uses a connection of its own, so the result shows what reached the file and not the
        // cached m_arrCustoms. It still works after m_SysParam.m_Database is closed.
        CADODataBase db;
        EXPECT_TRUE(db.Open(QStringLiteral("Data Source=") + m_folder.File(QStringLiteral("data/Servo_E.mdb"))));
        CADORecordset rs(&db);
        // rowid order is insertion order, so the expected lists check order as well as content.
        EXPECT_TRUE(rs.Open(QStringLiteral("select NUM from CUSTOMS order by rowid")));
        QStringList codes;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString code;
            rs.GetFieldValue(QStringLiteral("NUM"), code);
            codes << code;
        }
        return codes;
    }

    // Returns -1 when no row holds the code. ClickRows asserts on that, and SelectWithoutClick
    // then builds an invalid index.
    static int RowOf(const QTableWidget* list, const QString& code)
    {
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->item(row, 0) && list->item(row, 0)->text() == code)
                return row;
        return -1;
    }

    // Clicks the rows of the codes as a user would: the first plainly, the
    // others with Ctrl, so all of them end up selected.
    static void ClickRows(QTableWidget* list, const QStringList& codes)
    {
        for (int i = 0; i < codes.size(); ++i) {
            const int row = RowOf(list, codes[i]);
            ASSERT_GE(row, 0) << qPrintable(codes[i]);
            // Scrolls first, because a row outside the viewport has no on-screen rectangle for the
            // click to hit.
            list->scrollToItem(list->item(row, 0));
            const QPoint at = list->visualItemRect(list->item(row, 0)).center();
            // The plain first click replaces any selection. Ctrl adds each later row to it, so the
            // whole list ends up selected.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, at);
        }
    }

    // Selects the rows of the codes without a click, as the keyboard does.
    static void SelectWithoutClick(QTableWidget* list, const QStringList& codes)
    {
        // Selects through the selection model, so no mouse event reaches the dialog and the
        // command stays unarmed.
        list->clearSelection();
        for (const QString& code : codes)
            list->selectionModel()->select(list->model()->index(RowOf(list, code), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static void Press(CDlgParamCustom& dlg, int id)
    {
        // Finds the control by its dialog id. The assert stops the helper when that id is missing
        // or is not a button.
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(&dlg, id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    // A missing item counts as an empty string, so the result always has rowCount entries.
    static QStringList ListCodes(const QTableWidget* list, int column = 0)
    {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << (list->item(row, column) ? list->item(row, column)->text() : QString());
        return texts;
    }

    ProgramFolder m_folder;
    // The English language is what makes names such as "Absolute position system" and "Control
    // mode" match.
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_prompts;  // the dialog shows no box
    FakeEditorView m_view;
    QString m_savedDataDir, m_savedDsn;
};

TEST_F(CustomGroup, AddedAndRemovedCodesAreInTheFileAndTheReloadedGroup)
{
    CDlgParamCustom dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // Clicked as H0205, then H0201. The added rows follow the list's row order, not the click
    // order.
    ClickRows(dlg.m_listAll, {"H0205", "H0201"});
    Press(dlg, CDlgParamCustom::IDC_ADD);

    const QStringList added = kShippedGroup + QStringList{"H0201", "H0205"};  // in row order
    EXPECT_EQ(CodesInFile(), added);
    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, added);
    EXPECT_EQ(ListCodes(dlg.m_listCustom), added);
    // Row 10 is the first added code, H0201. Column 1 holds its name, taken from the parameter
    // table.
    EXPECT_EQ(dlg.m_listCustom->item(10, 1)->text(), QStringLiteral("Absolute position system"));

    // One shipped code and one added code, so the delete touches both kinds of row in one press.
    ClickRows(dlg.m_listCustom, {"H0900", "H0201"});
    Press(dlg, CDlgParamCustom::IDC_DELETE);

    QStringList left = added;
    left.removeAll(QStringLiteral("H0900"));
    left.removeAll(QStringLiteral("H0201"));
    EXPECT_EQ(CodesInFile(), left);
    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, left);
    EXPECT_EQ(ListCodes(dlg.m_listCustom), left);
}

TEST_F(CustomGroup, AddAndDeleteNeedAClickSinceTheLastCommand)
{
    CDlgParamCustom dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // Selected with the keyboard only: nothing happens.
    SelectWithoutClick(dlg.m_listAll, {"H0201"});
    // Each press here follows only a keyboard selection, so neither arms its command and the file
    // keeps the shipped group.
    Press(dlg, CDlgParamCustom::IDC_ADD);
    SelectWithoutClick(dlg.m_listCustom, {"H0200"});
    Press(dlg, CDlgParamCustom::IDC_DELETE);
    EXPECT_EQ(CodesInFile(), kShippedGroup);

    // A click arms one add; the next add without a new click does nothing.
    ClickRows(dlg.m_listAll, {"H0201"});
    // The click on H0201 arms this add. The add below follows only a keyboard selection, so it
    // adds nothing.
    Press(dlg, CDlgParamCustom::IDC_ADD);
    SelectWithoutClick(dlg.m_listAll, {"H0205"});
    Press(dlg, CDlgParamCustom::IDC_ADD);
    EXPECT_EQ(CodesInFile(), kShippedGroup + QStringList{"H0201"});

    // The same for delete.
    ClickRows(dlg.m_listCustom, {"H0201"});
    // The delete armed by this click removes H0201. The next delete, without a click, leaves
    // H0200.
    Press(dlg, CDlgParamCustom::IDC_DELETE);
    SelectWithoutClick(dlg.m_listCustom, {"H0200"});
    Press(dlg, CDlgParamCustom::IDC_DELETE);
    EXPECT_EQ(CodesInFile(), kShippedGroup);
}

// The dialog is never shown or clicked. Add All and Remove All work without the click that arms
// Add and Delete.
TEST_F(CustomGroup, AddAllListsEveryParameterOnceAndRemoveAllEmptiesTheGroup)
{
    CDlgParamCustom dlg;

    Press(dlg, CDlgParamCustom::IDC_ADD_ALL);

    // The codes already in the group keep their one row; the others follow in table order.
    QStringList expected = kShippedGroup;
    // Expected order: the shipped group as it stands, then each other parameter in m_arrParams
    // order.
    for (const CParamRecord& record : theApp.m_SysParam.m_arrParams)
        if (!kShippedGroup.contains(record.m_strNum))
            expected << record.m_strNum;
    EXPECT_EQ(CodesInFile(), expected);
    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, expected);
    // One row per parameter means no code already in the group was added twice.
    EXPECT_EQ(dlg.m_listCustom->rowCount(), theApp.m_SysParam.m_arrParams.size());

    Press(dlg, CDlgParamCustom::IDC_REMOVE_ALL);

    EXPECT_TRUE(CodesInFile().isEmpty());
    EXPECT_TRUE(theApp.m_SysParam.m_arrCustoms.isEmpty());
    EXPECT_EQ(dlg.m_listCustom->rowCount(), 0);
}

TEST_F(CustomGroup, CodeHoldingAQuoteTouchesExactlyItsRow)
{
    // A code that would rewrite a statement built around it.
    const QString code = QStringLiteral("H02' or '1'='1");
    // Appended only to m_arrParams, not to the file's parameter table.
    CParamRecord odd;
    odd.m_strNum = code;
    odd.m_strName = QStringLiteral("Odd code");
    theApp.m_SysParam.m_arrParams.append(odd);
    // Built after the append, so its list of all parameters holds the odd code.
    CDlgParamCustom dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    ClickRows(dlg.m_listAll, {code});
    Press(dlg, CDlgParamCustom::IDC_ADD);
    // The code is stored verbatim as a single new row after the shipped ten.
    EXPECT_EQ(CodesInFile(), kShippedGroup + QStringList{code});
    EXPECT_EQ(dlg.m_listCustom->item(10, 1)->text(), QStringLiteral("Odd code"));

    ClickRows(dlg.m_listCustom, {code});
    Press(dlg, CDlgParamCustom::IDC_DELETE);
    // The delete removed only that row, so all ten shipped codes remain.
    EXPECT_EQ(CodesInFile(), kShippedGroup);
    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, kShippedGroup);
}

TEST_F(CustomGroup, EditOfALockedDatabaseIsReportedAndChangesNothing)
{
    // Another program holds the write lock of the file.
    CADODataBase other;
    ASSERT_TRUE(other.Open(QStringLiteral("Data Source=") + m_folder.File(QStringLiteral("data/Servo_E.mdb"))));
    // begin immediate takes SQLite's write lock, so every write the dialog tries fails while the
    // rest stays readable.
    ASSERT_TRUE(other.Execute(QStringLiteral("begin immediate")));
    CDlgParamCustom dlg;

    // Each expectation answers one report with OK, one for Add All and one for Remove All.
    m_prompts.Expect(QStringLiteral("ExcuteSqlCommand failed:"), prompt::IDOK);
    Press(dlg, CDlgParamCustom::IDC_ADD_ALL);
    m_prompts.Expect(QStringLiteral("ExcuteSqlCommand failed:"), prompt::IDOK);
    Press(dlg, CDlgParamCustom::IDC_REMOVE_ALL);
    EXPECT_EQ(m_prompts.Texts().size(), 2);  // one report per edit: it stops at the first failed statement
    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, kShippedGroup);
    EXPECT_EQ(dlg.m_listCustom->rowCount(), kShippedGroup.size());

    // Released before CodesInFile reads, which shows that neither failed edit reached the file.
    ASSERT_TRUE(other.Execute(QStringLiteral("rollback")));
    EXPECT_EQ(CodesInFile(), kShippedGroup);
}

TEST_F(CustomGroup, CodeWithoutParameterIsListedWithAnEmptyName)
{
    CSysParam& sys = theApp.m_SysParam;
    // Inserted through the fixture's own connection with a bound value, then reloaded. The dialog
    // below is built from the reloaded group.
    ASSERT_TRUE(sys.m_Database.Execute(QStringLiteral("insert into CUSTOMS values(?)"), {QStringLiteral("H7777")}));
    // Lowercase, so the exact-match name lookup finds no parameter and row 11 gets an empty name.
    ASSERT_TRUE(sys.m_Database.Execute(QStringLiteral("insert into CUSTOMS values(?)"), {QStringLiteral("h0200")}));
    ASSERT_EQ(sys.LoadCustoms(), 1);

    CDlgParamCustom dlg;

    // Ten shipped codes plus the two inserted ones gives 12 rows.
    ASSERT_EQ(dlg.m_listCustom->rowCount(), 12);
    EXPECT_EQ(dlg.m_listCustom->item(0, 1)->text(), QStringLiteral("Control mode"));
    EXPECT_EQ(dlg.m_listCustom->item(10, 0)->text(), QStringLiteral("H7777"));
    EXPECT_TRUE(dlg.m_listCustom->item(10, 1)->text().isEmpty());
    EXPECT_TRUE(dlg.m_listCustom->item(11, 1)->text().isEmpty());  // names match the code exactly
}

TEST_F(CustomGroup, ButtonsDoNothingWhileTheDatabaseIsClosed)
{
    CDlgParamCustom dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ClickRows(dlg.m_listAll, {"H0201"});
    ClickRows(dlg.m_listCustom, {"H0200"});
    // Closed after both lists were clicked, so Add and Delete are armed and only the closed
    // database keeps all four buttons from acting.
    theApp.m_SysParam.m_Database.Close();

    for (int id : {CDlgParamCustom::IDC_ADD, CDlgParamCustom::IDC_DELETE, CDlgParamCustom::IDC_ADD_ALL,
                   CDlgParamCustom::IDC_REMOVE_ALL})
        Press(dlg, id);

    EXPECT_EQ(theApp.m_SysParam.m_arrCustoms, kShippedGroup);
    EXPECT_EQ(ListCodes(dlg.m_listCustom), kShippedGroup);
    EXPECT_EQ(CodesInFile(), kShippedGroup);
}

// Each way of closing the dialog, which has no OK or Cancel button.
enum class CloseBy { Escape, Enter, CloseBox };

// Reuses the CustomGroup fixture unchanged and adds the close method as the test parameter.
class CustomGroupClose : public CustomGroup, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(CustomGroupClose, ClosingTheDialogShowsTheCustomGroupInTheEditor)
{
    CDlgParamCustom dlg;
    // open() shows the dialog window-modal, as the program's own display of it would.
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Keyboard focus on the list, so the Escape and Return clicks below start at a child widget,
    // as a user's key would.
    dlg.m_listAll->setFocus();
    EXPECT_EQ(m_view.m_nShown, 0);

    switch (GetParam()) {
    case CloseBy::Escape:
        QTest::keyClick(dlg.m_listAll, Qt::Key_Escape);
        break;
    case CloseBy::Enter:
        QTest::keyClick(dlg.m_listAll, Qt::Key_Return);
        break;
    case CloseBy::CloseBox:
        dlg.close();
        break;
    }

    EXPECT_FALSE(dlg.isVisible());
    // Exactly one request per close, whichever way was used.
    EXPECT_EQ(m_view.m_nShown, 1);
}

// The generator gives each instance a readable name: Escape, Enter or CloseBox.
INSTANTIATE_TEST_SUITE_P(, CustomGroupClose, ::testing::Values(CloseBy::Escape, CloseBy::Enter, CloseBy::CloseBox),
                         [](const auto& info) {
                             switch (info.param) {
                             case CloseBy::Escape: return "Escape";
                             case CloseBy::Enter: return "Enter";
                             default: return "CloseBox";
                             }
                         });

}  // namespace
