// The editor's edits of the parameter database, on a copy of the shipped
// English database: deleting a code or a group with everything that hangs on
// it, renaming a group in the tree with the label rules, the login in front
// of every edit, and typed texts that stay texts.
#include "shell/db/ADORecordset.h"
#include "tests/support/LanguageScope.h"
#include "controls/MyListCtrl.h"
#include "params/ParaView.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScriptedPrompts.h"
#include "params/TableEdits.h"
#include "shell/core/VelmoraApp.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gmock/gmock.h>
#include <memory>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

CSysParam& Sys()
{
    return theApp.m_SysParam;
}

class TableEditsTest : public ::testing::Test {
protected:
    // Every test opens its own copy of the English database through the shared theApp parameters
    // and builds a visible editor on it, so each test starts from the shipped rows.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.IsValid());
        CSysParam& sys = Sys();
        // The data folder belongs to this test's ProgramFolder, so the deletes and renames below
        // change only the copy.
        sys.m_strDataDir = m_folder.File(QStringLiteral("data/"));
        sys.m_strDSN = QStringLiteral("Servo_E.mdb");
        ASSERT_EQ(sys.OpenDatabase(), 1);
        // The three loads are checked as one sum, which must come to 3 before any edit runs.
        ASSERT_EQ(sys.LoadParameters() + sys.LoadGroups() + sys.LoadCustoms(), 3);
        // The editor gets its login and function-code dialogs from Dialogs(), so no real dialog
        // opens and the tests can count and record each call.
        m_view = std::make_unique<CParaView>(nullptr, Dialogs());
        m_view->resize(900, 600);
        m_view->show();
    }

    // theApp is global and shared by every test, so its database must close and its runtime state
    // must reset before the next SetUp opens the database again.
    void TearDown() override
    {
        // The view goes first, before the recordset and database it was built on are closed.
        m_view.reset();
        CSysParam& sys = Sys();
        sys.m_Recordset.Close();
        sys.m_Database.Close();
        sys.ResetRuntimeState();
    }

    CParaViewDialogs Dialogs()
    {
        CParaViewDialogs dialogs;
        // Each login attempt is counted, and it sets the logged-in flag to m_loginWorks, so a test
        // sets m_loginWorks to 0 to make every login fail.
        dialogs.login = [this] {
            ++m_logins;
            Sys().m_bLoggedIn = m_loginWorks;
        };
        // Each opening is recorded as the mode, a space and the record's code, such as "0 H0200"
        // for a modify or "1 " for an add with an empty record; the refresh callback is kept so a
        // test can play the dialog's save afterwards.
        dialogs.functionCode = [this](int addMode, const CParamRecord& record,
                                      std::function<void(const QString&)> refresh) {
            m_functionDialogs << QString::number(addMode) + QLatin1Char(' ') + record.m_strNum;
            m_refresh = std::move(refresh);
        };
        return dialogs;
    }

    // One number from the database.
    long long Number(const QString& query, const QList<QVariant>& values = {})
    {
        // The query must name its result column n; if no value is read, the -1 set below is
        // returned.
        CADORecordset rs(&Sys().m_Database);
        EXPECT_TRUE(rs.Open(query, values)) << qPrintable(rs.GetLastErrorString());
        int32_t n = -1;
        rs.GetFieldValue(QStringLiteral("n"), n);
        return n;
    }
    QString GroupName(const QString& group)
    {
        CADORecordset rs(&Sys().m_Database);
        EXPECT_TRUE(rs.Open(QStringLiteral("select GroupName from GROUPS where GroupNO = ?"), {group}));
        QString name;
        rs.GetFieldValue(QStringLiteral("GroupName"), name);
        return name;
    }
    // Only the root's direct children are searched, so a deleted group gives nullptr.
    QTreeWidgetItem* Item(const QString& group)
    {
        QTreeWidgetItem* root = m_view->m_hRootItem;
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->data(0, CParaView::kGroupRole).toString() == group)
                return root->child(i);
        return nullptr;
    }
    void RightClick(const QString& code)
    {
        // This fills the list's right-clicked record the way a right click would, and the delete
        // and modify commands work on that record.
        Sys().FindParameterByCode(code, m_view->m_listParams->m_recRightClicked);
    }
    // Renames the group in the tree's own editor, as the user types.
    void Rename(const QString& group, const QString& newText)
    {
        // The rename command works on the current tree item, so that item is set first.
        m_view->m_treeGroups->setCurrentItem(Item(group));
        m_view->RunCommand(CParaView::ID_RENAME_GROUP);
        QLineEdit* editor = Editor(group);
        ASSERT_NE(editor, nullptr);
        editor->setText(newText);
        // Return ends the editing and commits the typed text as the new label.
        QTest::keyClick(editor, Qt::Key_Return);
        // Queued events are handled here so the commit and its prompts finish before the test
        // checks the tree and the table.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    }
    // The label editor open on a group's item, or nullptr.
    QLineEdit* Editor(const QString& group)
    {
        return qobject_cast<QLineEdit*>(m_view->m_treeGroups->itemWidget(Item(group), 0));
    }
    QString Log() { return m_folder.Read(QStringLiteral("Velmora.log")); }

    // m_language is built from m_folder, and members are built in the order they are declared, so
    // m_folder has to stay above it.
    ProgramFolder m_folder;
    LanguageScope m_language{m_folder, QStringLiteral("EnglishUS")};
    ScopedPrompts m_noOtherBox;  // a box no test expects fails it instead of waiting for a click
    std::unique_ptr<CParaView> m_view;
    int m_logins = 0;
    // This is handed to m_bLoggedIn by the scripted login: 1 logs in and 0 leaves the user logged
    // out.
    int m_loginWorks = 1;
    QStringList m_functionDialogs;
    // This is the refresh callback from the last function-code dialog; it is empty until one has
    // opened.
    std::function<void(const QString&)> m_refresh;
};

TEST_F(TableEditsTest, DeletingACodeTakesItsOptionsAndCustomEntryWithIt)
{
    ASSERT_GT(Number("select count(*) as n from selects where NUM = 'H0200'"), 0);
    ASSERT_TRUE(Sys().m_arrCustoms.contains(QStringLiteral("H0200")));
    RightClick(QStringLiteral("H0200"));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Delete from the database Servo_E.mdb the function code H0200?"), prompt::IDYES)
        .Expect(QStringLiteral("The function code was deleted."), prompt::IDOK);

    // The right-clicked H0200 is deleted after one login, two prompts and a YES.
    m_view->RunCommand(CParaView::ID_DELETE_PARAMETER);

    EXPECT_EQ(m_logins, 1);
    EXPECT_THAT(prompts.Captions(), ElementsAre("Delete H0200", "Delete H0200"));
    for (const char* table : {"parameter", "selects", "CUSTOMS"})
        EXPECT_EQ(Number(QStringLiteral("select count(*) as n from %1 where NUM = 'H0200'").arg(table)), 0) << table;
    EXPECT_GT(Number("select count(*) as n from selects"), 0);  // other codes keep theirs
    CParamRecord gone;
    EXPECT_EQ(Sys().FindParameterByCode(QStringLiteral("H0200"), gone), 0);
    EXPECT_FALSE(Sys().m_arrCustoms.contains(QStringLiteral("H0200")));
    // The list is left on the rest of H02, the group of the deleted code.
    EXPECT_THAT(m_view->RowCodes(), Not(IsEmpty()));
    for (const QString& code : m_view->RowCodes())
        EXPECT_TRUE(code.startsWith(QLatin1String("H02")) && code != QLatin1String("H0200")) << qPrintable(code);
    EXPECT_THAT(Log().toStdString(), HasSubstr("ExcuteSqlCommand success:delete from parameter where NUM = 'H0200'"));
    // The right-clicked record is cleared, so a second delete cannot reach the removed code.
    EXPECT_TRUE(m_view->m_listParams->m_recRightClicked.m_strNum.isEmpty());
}

TEST_F(TableEditsTest, DeletingAGroupTakesItsCodesAndLeavesTheTree)
{
    const long long before = Number("select count(*) as n from parameter");
    const long long inGroup = Number("select count(*) as n from parameter where GroupNO = 'H05'");
    ASSERT_GT(inGroup, 0);
    m_view->m_treeGroups->setCurrentItem(Item(QStringLiteral("H05")));
    ScopedPrompts prompts;
    prompts.Expect(QStringLiteral("Delete from the database Servo_E.mdb the group H05 with all its parameters?"),
                   prompt::IDYES)
        .Expect(QStringLiteral("The group was deleted."), prompt::IDOK);

    m_view->RunCommand(CParaView::ID_DELETE_GROUP);

    EXPECT_THAT(prompts.Captions(), ElementsAre("Delete group H05", "Delete group H05"));
    // The parameter count must drop by exactly the group's size, so no other group loses a row.
    EXPECT_EQ(Number("select count(*) as n from parameter"), before - inGroup);
    EXPECT_EQ(Number("select count(*) as n from GROUPS where GroupNO = 'H05'"), 0);
    EXPECT_EQ(Number("select count(*) as n from selects where NUM like 'H05%'"), 0);
    EXPECT_EQ(Number("select count(*) as n from CUSTOMS where NUM like 'H05%'"), 0);
    EXPECT_GT(Number("select count(*) as n from CUSTOMS"), 0);
    EXPECT_EQ(Item(QStringLiteral("H05")), nullptr);
    // After the group is gone, the list holds one row per remaining loaded parameter.
    EXPECT_EQ(m_view->RowCodes().size(), Sys().m_arrParams.size());  // every remaining parameter
}

TEST_F(TableEditsTest, RenameFollowsTheLabelRules)
{
    const struct {
        const char* typed;
        const char* message;  // nullptr: none
        const char* stored;   // the name the table holds afterwards
    } cases[] = {
        {"H05 - Position control", nullptr, "Position control"},  // unchanged
        {"H06 - Positioning", "The group code cannot change: H05", "Position control"},
        {"H05 - ", "The group name cannot be empty.", "Position control"},
        {"H05 - Positioning", "Positioning", "Positioning"},
    };
    for (const auto& c : cases) {
        const QString before = Item(QStringLiteral("H05"))->text(0);
        ScopedPrompts prompts;
        if (c.message)
            prompts.Expect(QString::fromUtf8(c.message), prompt::IDOK);
        Rename(QStringLiteral("H05"), QString::fromUtf8(c.typed));
        // Only an accepted rename shows its new name as the message. In the last case both message
        // and stored are "Positioning", so renamed is true; in the first case message is nullptr,
        // and in the second and third it differs from stored.
        const bool renamed = c.message && QByteArray(c.message) == c.stored;
        EXPECT_EQ(Item(QStringLiteral("H05"))->text(0), renamed ? QString::fromUtf8(c.typed) : before) << c.typed;
        EXPECT_EQ(GroupName(QStringLiteral("H05")), QString::fromUtf8(c.stored)) << c.typed;
        if (renamed) {
            EXPECT_THAT(prompts.Captions(), ElementsAre("H05 renamed"));
        }
        // The item must not stay editable after any of the four commits, accepted or refused.
        EXPECT_FALSE(Item(QStringLiteral("H05"))->flags() & Qt::ItemIsEditable) << c.typed;
    }
    // The loaded group list changes with the table, so its entry at index 5 must carry the new
    // name.
    EXPECT_EQ(Sys().m_arrGroups.at(5).m_strGroupName, QStringLiteral("Positioning"));
}

TEST_F(TableEditsTest, RenameSelectsTheNameForTyping)
{
    m_view->m_treeGroups->setCurrentItem(Item(QStringLiteral("H05")));
    m_view->RunCommand(CParaView::ID_RENAME_GROUP);
    QLineEdit* editor = Editor(QStringLiteral("H05"));
    ASSERT_NE(editor, nullptr);
    // Only the name part after "H05 - " is selected, so typing replaces the name and leaves the
    // code; the full old label is kept for the check on commit.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Position control"));
    EXPECT_EQ(m_view->m_strEditGroupText, QStringLiteral("H05 - Position control"));
}

TEST_F(TableEditsTest, ARenameTheDatabaseRefusesKeepsTheOldLabel)
{
    // The trigger makes every update of GROUPS fail. The failure message quotes the statement, and
    // the tree keeps the old label.
    ASSERT_TRUE(Sys().m_Database.Execute(
        QStringLiteral("create trigger refuse before update on GROUPS begin select raise(abort, 'refused'); end")));
    ScopedPrompts prompts;
    prompts.Expect(
        QStringLiteral("ExcuteSqlCommand failed:update groups set groupname = 'Positioning' where GroupNO = 'H05'"),
        prompt::IDOK);
    Rename(QStringLiteral("H05"), QStringLiteral("H05 - Positioning"));
    EXPECT_EQ(Item(QStringLiteral("H05"))->text(0), QStringLiteral("H05 - Position control"));
    EXPECT_EQ(GroupName(QStringLiteral("H05")), QStringLiteral("Position control"));
}

TEST_F(TableEditsTest, TypedTextsWithQuotesTouchExactlyTheirRows)
{
    const QString hostile = QStringLiteral("O'Brien's'; drop table GROUPS; --");
    const long long groups = Number("select count(*) as n from GROUPS");
    {
        ScopedPrompts prompts;
        prompts.Expect(hostile, prompt::IDOK);
        // The typed name has quotes and SQL text. It must be stored as it is, and the log shows
        // each quote doubled inside the string.
        Rename(QStringLiteral("H05"), QStringLiteral("H05 - ") + hostile);
    }
    EXPECT_EQ(GroupName(QStringLiteral("H05")), hostile);
    EXPECT_EQ(GroupName(QStringLiteral("H06")), QStringLiteral("Speed control"));
    EXPECT_EQ(Number("select count(*) as n from GROUPS"), groups);
    EXPECT_THAT(Log().toStdString(),
                HasSubstr("update groups set groupname = 'O''Brien''s''; drop table GROUPS; --' where GroupNO = 'H05'"));

    const long long parameters = Number("select count(*) as n from parameter");
    // Here CTableEdits is called directly, without the view or a login. Codes made up with quotes
    // must match no row, so the counts stay the same.
    CTableEdits edits(Sys());
    edits.DeleteFunctionCode(QStringLiteral("H0200' or '1'='1"));
    edits.DeleteGroup(QStringLiteral("H05' or GroupNO <> '"));
    EXPECT_EQ(Number("select count(*) as n from parameter"), parameters);
    EXPECT_EQ(Number("select count(*) as n from GROUPS"), groups);
}

TEST_F(TableEditsTest, EveryEditAsksForTheLoginAndEndsSilentlyWithout)
{
    m_loginWorks = 0;
    const long long parameters = Number("select count(*) as n from parameter");
    RightClick(QStringLiteral("H0200"));
    m_view->m_treeGroups->setCurrentItem(Item(QStringLiteral("H05")));
    ScopedPrompts prompts;  // no box at all
    // With the login failing, each of the five commands asks once and then stops with no prompt,
    // no dialog and no editor.
    for (int id : {CParaView::ID_ADD_FUNCTION, CParaView::ID_MODIFY_FUNCTION, CParaView::ID_DELETE_PARAMETER,
                   CParaView::ID_DELETE_GROUP, CParaView::ID_RENAME_GROUP})
        m_view->RunCommand(id);
    EXPECT_EQ(m_logins, 5);
    EXPECT_THAT(m_functionDialogs, IsEmpty());
    EXPECT_EQ(Editor(QStringLiteral("H05")), nullptr);
    EXPECT_EQ(Number("select count(*) as n from parameter"), parameters);

    // One login opens them all until the editor closes.
    m_loginWorks = 1;
    prompts.AllowUnexpected();
    m_view->RunCommand(CParaView::ID_MODIFY_FUNCTION);
    m_view->RunCommand(CParaView::ID_MODIFY_FUNCTION);
    EXPECT_EQ(m_logins, 6);
    EXPECT_THAT(m_functionDialogs, ElementsAre("0 H0200", "0 H0200"));
}

TEST_F(TableEditsTest, FunctionCodeCommandsOpenTheDialogInTheirMode)
{
    Sys().m_bLoggedIn = 1;
    QSignalSpy newDatabase(m_view.get(), &CParaView::NewDatabaseRequested);
    {
        ScopedPrompts prompts;
        // Modify with no right-clicked record only shows a reminder and opens no dialog.
        prompts.Expect(QStringLiteral("Right-click the parameter to modify first."), prompt::IDOK);
        m_view->RunCommand(CParaView::ID_MODIFY_FUNCTION);
        EXPECT_THAT(m_functionDialogs, IsEmpty());

        // Add first asks whether to save a copy of the database. YES emits NewDatabaseRequested
        // and NO does not, and both then open the dialog in add mode with an empty code.
        prompts.Expect(QStringLiteral("Save a copy of the database Servo_E.mdb under a new name"), prompt::IDYES)
            .Expect(QStringLiteral("Save a copy of the database Servo_E.mdb under a new name"), prompt::IDNO);
        m_view->RunCommand(CParaView::ID_ADD_FUNCTION);
        m_view->RunCommand(CParaView::ID_ADD_FUNCTION);
    }
    EXPECT_EQ(newDatabase.count(), 1);
    EXPECT_THAT(m_functionDialogs, ElementsAre("1 ", "1 "));
    EXPECT_EQ(m_view->m_bFunctionAddMode, 1);

    RightClick(QStringLiteral("H0503"));
    m_view->RunCommand(CParaView::ID_MODIFY_FUNCTION);
    EXPECT_EQ(m_functionDialogs.last(), QStringLiteral("0 H0503"));
    EXPECT_EQ(m_view->m_bFunctionAddMode, 0);

    // After a save the dialog has the editor show the saved code's group.
    m_refresh(QStringLiteral("H0C"));
    ASSERT_FALSE(m_view->RowCodes().isEmpty());
    EXPECT_EQ(m_view->RowCodes().first(), QStringLiteral("H0C00"));
}

TEST_F(TableEditsTest, RootAndCustomItemsAreNeitherDeletedNorRenamed)
{
    Sys().m_bLoggedIn = 1;
    ScopedPrompts prompts;  // no question comes
    // Neither the root nor the custom item may be deleted or renamed: no question shows and no
    // editor opens.
    for (QTreeWidgetItem* item : {m_view->m_hRootItem, m_view->CustomItem()}) {
        m_view->m_treeGroups->setCurrentItem(item);
        m_view->RunCommand(CParaView::ID_DELETE_GROUP);
        m_view->RunCommand(CParaView::ID_RENAME_GROUP);
        EXPECT_EQ(qobject_cast<QLineEdit*>(m_view->m_treeGroups->itemWidget(item, 0)), nullptr);
    }
    // The root still holds one child for each loaded group plus one more, so nothing was removed.
    EXPECT_EQ(m_view->m_hRootItem->childCount(), Sys().m_arrGroups.size() + 1);
}

}  // namespace
