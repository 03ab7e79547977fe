/*
 * Lets the user pick the folder for automatic saves, either from a folder tree or by typing it,
 * and stores it in the scope settings file. The constructor only builds and connects the widgets.
 * The file is read on the first show, so showing the dialog again keeps what the user typed or
 * selected. Choosing a tree item copies its full path into the edit. Set writes whatever the edit
 * holds at that moment and reports the result in a message box; the dialog stays open.
 */
#include "scope/NewScopeContiPathDlg.h"

#include "controls/FolderTreeCtrl.h"
#include "platform/UserPrompt.h"
#include "scope/NewScopeSettings.h"
#include "shell/core/ControlId.h"
#include "shell/core/IniFile.h"
#include "shell/core/LangText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// These are the same section and key that NewScopeSettings::Read uses for strAutoSavePath, so a
// path written here is what the view resolves on its next opening.
const QString kSection = QStringLiteral("NewScopeFilePath");
const QString kKey = QStringLiteral("path");
}  // namespace

CNewScopeContiPathDlg::CNewScopeContiPathDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Folder of automatic saves"));
    auto* label = new QLabel(QStringLiteral("Folder"), this);
    m_editPath = new QLineEdit(this);
    m_treeFolders = new CFolderTreeCtrl(this);
    auto* set = new QPushButton(QStringLiteral("Set"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetDlgCtrlID(label, IDC_PATH_LABEL);
    SetDlgCtrlID(m_editPath, IDC_PATH);
    SetDlgCtrlID(m_treeFolders, IDC_TREE);
    SetDlgCtrlID(set, IDC_SET);
    SetDlgCtrlID(close, IDC_CLOSE);
    // With autoDefault off, pressing Enter in the path edit does not trigger Set or Close as a
    // default button.
    set->setAutoDefault(false);
    close->setAutoDefault(false);
    m_treeFolders->setMinimumSize(360, 320);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(label);
    pathRow->addWidget(m_editPath, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pathRow);
    layout->addWidget(m_treeFolders, 1);
    layout->addLayout(buttons);

    connect(set, &QPushButton::clicked, this, &CNewScopeContiPathDlg::OnSet);
    // Close only ends the dialog and writes nothing; the path is stored only when Set is pressed.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_treeFolders, &QTreeWidget::itemSelectionChanged, this, &CNewScopeContiPathDlg::OnSelChangedTree);
}

void CNewScopeContiPathDlg::showEvent(QShowEvent* event)
{
    // The flag makes the file reading run once. Later shows do not overwrite the edit or the tree
    // selection.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CNewScopeContiPathDlg::OnInitDialog()
{
    TranslateDialog(this, IDD);
    // If the file has no entry, the edit and the tree start at the default drive root.
    const QString path = CIniFile(ScopeIniPath()).GetString(kSection, kKey, QStringLiteral("c:\\"));
    m_editPath->setText(path);
    m_treeFolders->DisplayTree(QString(), false);
    // Selecting the item emits itemSelectionChanged, which runs OnSelChangedTree and puts the
    // tree's own form of the path into the edit.
    m_treeFolders->SetSelPath(path);
    m_editPath->setText(path);  // the selection above must not replace the text read
}

void CNewScopeContiPathDlg::OnSelChangedTree()
{
    const QList<QTreeWidgetItem*> selected = m_treeFolders->selectedItems();
    // Only the first selected item is used. An empty selection leaves the edit's text unchanged.
    if (!selected.isEmpty())
        m_editPath->setText(m_treeFolders->GetFullPath(selected.first()));
}

void CNewScopeContiPathDlg::OnSet()
{
    // The write result picks the message text: key _1 on success, _3 on failure. Key _2 is the
    // caption in both cases.
    const bool written = CIniFile(ScopeIniPath()).WriteString(kSection, kKey, m_editPath->text());
    prompt::MessageBox(GetLangString(written ? QStringLiteral("IDS_NewScopeContiPathDlg_1")
                                             : QStringLiteral("IDS_NewScopeContiPathDlg_3")),
                       GetLangString(QStringLiteral("IDS_NewScopeContiPathDlg_2")), prompt::MB_OK, this);
}
