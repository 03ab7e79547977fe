// The parameter editor's edits of the parameter database, all behind the
// user login: add and modify a function code (through the function-code
// dialog), delete a code, delete a group, rename a group in the tree.
#include "params/ParaView.h"

#include "shell/core/LangText.h"
#include "controls/MyListCtrl.h"
#include "params/TableEdits.h"
#include "platform/UserPrompt.h"
#include "shell/core/VelmoraApp.h"

#include <QLineEdit>
#include <QTreeWidget>

namespace {

QString Text(const char* key)
{
    return GetLangString(QString::fromLatin1(key));
}

}  // namespace

// Shows the login dialog only when nobody is logged in and a login callback is set. It then
// reports the login state as it stands after that, and callers stop on false.
bool CParaView::EnsureLogin()
{
    if (!Sys().m_bLoggedIn && m_dialogs.login)
        m_dialogs.login();
    return Sys().m_bLoggedIn != 0;
}

void CParaView::ReloadAndShow(const QString& page)
{
    // The tables belong to this thread: no worker reads them, so the reload
    // needs no lock and holds up no drive request.
    CTableEdits edits(Sys(), this);
    // The tables are reloaded first, so that the list, the tree and the page all draw from the new
    // records.
    edits.ReloadTables();
    m_listParams->SetParameters(Sys().m_arrParams);
    RefreshGroupTree();
    // An empty page name shows every parameter; otherwise the named page is shown.
    if (page.isEmpty())
        FillAllParameters();
    else
        FillParameterList(page);
}

void CParaView::OnAddFunctionCode()
{
    if (!EnsureLogin())
        return;
    // Yes asks for a new database through NewDatabaseRequested. Either answer then goes on to open
    // the function-code dialog in add mode.
    const int answer = prompt::MessageBox(LangFormat("IDS_ParaView_55", qUtf8Printable(Sys().m_strDSN)),
                                          Text("IDS_ParaView_56"), prompt::MB_YESNO | prompt::MB_ICONQUESTION, this);
    if (answer == prompt::IDYES)
        emit NewDatabaseRequested();
    m_bFunctionAddMode = 1;
    if (m_dialogs.functionCode)
        m_dialogs.functionCode(m_bFunctionAddMode, m_listParams->m_recRightClicked, [this](const QString& group) {
            m_listParams->SetParameters(Sys().m_arrParams);
            RefreshGroupTree();
            FillParameterList(group);
        });
}

void CParaView::OnModifyFunctionCode()
{
    if (!EnsureLogin())
        return;
    // Modifying needs a right-clicked row. An empty code means there is none, and the user is
    // told.
    if (m_listParams->m_recRightClicked.m_strNum.isEmpty()) {
        prompt::MessageBox(Text("IDS_ParaView_57"), QString(), prompt::MB_OK, this);
        return;
    }
    m_bFunctionAddMode = 0;
    if (m_dialogs.functionCode)
        m_dialogs.functionCode(m_bFunctionAddMode, m_listParams->m_recRightClicked, [this](const QString& group) {
            m_listParams->SetParameters(Sys().m_arrParams);
            RefreshGroupTree();
            FillParameterList(group);
        });
}

void CParaView::OnDeleteParameter()
{
    if (!EnsureLogin())
        return;
    // This is a copy, because the stored record is cleared below while the code is still needed to
    // choose the page to show.
    const CParamRecord record = m_listParams->m_recRightClicked;
    const QString code = record.m_strNum;
    if (code.isEmpty())
        return;
    const QString caption = LangFormat("IDS_ParaView_58", qUtf8Printable(code));
    const int answer =
        prompt::MessageBox(LangFormat("IDS_ParaView_59", qUtf8Printable(Sys().m_strDSN), qUtf8Printable(code)),
                           caption, prompt::MB_YESNO | prompt::MB_ICONQUESTION, this);
    if (answer != prompt::IDYES)
        return;
    CTableEdits edits(Sys(), this);
    // A failed delete returns with no reload and no confirmation.
    if (!edits.DeleteFunctionCode(code))
        return;
    // The code is gone: so is the copy a later modify or delete would work on.
    m_listParams->m_recRightClicked = CParamRecord();
    // The first kGroupCodeLength characters of the code name its group, whose page is shown after
    // the reload.
    ReloadAndShow(code.left(CTableEdits::kGroupCodeLength));
    prompt::MessageBox(Text("IDS_ParaView_60"), caption, prompt::MB_OK, this);
}

void CParaView::OnDeleteGroup()
{
    if (!EnsureLogin())
        return;
    QTreeWidgetItem* item = SelectedGroupItem();
    if (!item)
        return;
    // The group code is read from the item's kGroupRole data, not from its label text.
    const QString group = item->data(0, kGroupRole).toString();
    const QString caption = LangFormat("IDS_ParaView_76", qUtf8Printable(group));
    const int answer =
        prompt::MessageBox(LangFormat("IDS_ParaView_77", qUtf8Printable(Sys().m_strDSN), qUtf8Printable(group)),
                           caption, prompt::MB_YESNO | prompt::MB_ICONQUESTION, this);
    if (answer != prompt::IDYES)
        return;
    CTableEdits edits(Sys(), this);
    // A failed group delete returns with no reload and no confirmation.
    if (!edits.DeleteGroup(group))
        return;
    ReloadAndShow(QString());
    prompt::MessageBox(Text("IDS_ParaView_78"), caption, prompt::MB_OK, this);
}

void CParaView::OnRenameGroup()
{
    if (!EnsureLogin())
        return;
    QTreeWidgetItem* item = SelectedGroupItem();
    if (!item)
        return;
    // The label before editing is kept for OnEndLabelEditTree, which derives the group from it and
    // checks the rename against it.
    m_strEditGroupText = item->text(0);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_treeGroups->scrollToItem(item);
    m_treeGroups->editItem(item, 0);
    // The name is what a rename changes: it is selected for typing over.
    if (auto* edit = qobject_cast<QLineEdit*>(m_treeGroups->itemWidget(item, 0))) {
        const int start = CTableEdits::kNameStart;
        // Selects from kNameStart to the end. qMax keeps the length at 0 when the text is shorter
        // than kNameStart.
        edit->setSelection(start, qMax(0, int(edit->text().size()) - start));
    }
}

bool CParaView::OnEndLabelEditTree(const QString& newText)
{
    const QString group = CTableEdits::GroupOfLabel(m_strEditGroupText);
    // Every group label is made read-only again first, whatever the outcome below.
    for (int i = 0; m_hRootItem && i < m_hRootItem->childCount(); ++i) {
        QTreeWidgetItem* item = m_hRootItem->child(i);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
    // A changed group code, a name that is too short and an unchanged label all return false with
    // no table change. The first two tell the user why.
    switch (CTableEdits::CheckRename(m_strEditGroupText, newText)) {
    case CTableEdits::RenameCheck::kCodeChanged:
        prompt::MessageBox(Text("IDS_ParaView_81") + group, QString(), prompt::MB_OK, this);
        return false;
    case CTableEdits::RenameCheck::kTooShort:
        prompt::MessageBox(Text("IDS_ParaView_82"), QString(), prompt::MB_OK, this);
        return false;
    case CTableEdits::RenameCheck::kUnchanged:
        return false;
    case CTableEdits::RenameCheck::kOk:
        break;
    }
    // Only the name part of the new label goes to the table. The group stays the one taken from
    // the old label.
    const QString name = CTableEdits::NameOfLabel(newText);
    CTableEdits edits(Sys(), this);
    // The failure was shown; the label keeps the name the table still holds.
    if (!edits.RenameGroup(group, name))
        return false;
    // After a rename only the group names are reloaded, not the whole parameter tables.
    edits.ReloadGroups();
    prompt::MessageBox(name, group + Text("IDS_ParaView_83"), prompt::MB_OK, this);
    // True only once the table has taken the new name.
    return true;
}
