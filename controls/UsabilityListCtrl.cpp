/*
 * Fills and edits a list of drive register rows, each with a hidden CEditUsability kept in
 * m_arrEditors at the row's index. AddRow creates a row's cells and editor together. A
 * double-click on a value cell goes through BeginEdit to ShowRowEditor, which puts the editor over
 * the cell. The editor's UsabilityEditDone brings its text back to the cell through
 * OnUsabilityEditDone. ReadAll and WriteAll let each editor transfer its own register, while
 * RegisterRows, SetRowValue and SetRowUnread serve code that does the transfer elsewhere.
 */
#include "controls/UsabilityListCtrl.h"

#include "shell/core/ControlId.h"
#include "controls/EditUsability.h"
#include "controls/ValueCheck.h"
#include "shell/core/LangText.h"

#include <QMouseEvent>
#include <QRegularExpression>

namespace {

constexpr int kValueColumn = 1;  // the only column an editor opens on

}  // namespace

CUsabilityListCtrl::CUsabilityListCtrl(QWidget* parent)
    : CListCells(false, parent)
{
}

CUsabilityListCtrl::~CUsabilityListCtrl()
{
    // The editors are children of the viewport; deleting them here takes them off its child list
    // before the base destructor runs.
    qDeleteAll(m_arrEditors);
    m_arrEditors.clear();
}

void CUsabilityListCtrl::AddRow(const QString& name, int value, int address, int lower, int upper,
                                const QString& unit, int width)
{
    const int row = rowCount();
    insertRow(row);
    SetItemText(row, 0, name);

    auto* editor = new CEditUsability(name, address, lower, upper, width, viewport());
    SetDlgCtrlID(editor, kFirstEditorId + row);
    editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    editor->m_currentValue = QString::number(value);
    editor->setText(editor->m_currentValue);
    editor->hide();
    editor->SetWriteRunner(m_writeRunner);
    // The lambda captures the row index at creation, so the signal always reports this editor's
    // row, not the last double-clicked one.
    connect(editor, &CEditUsability::UsabilityEditDone, this,
            [this, row](bool written) { OnUsabilityEditDone(row, written); });
    m_arrEditors.append(editor);
    // The editor must already be in m_arrEditors here, because ShowRowEditor finds it by row to
    // size it to the value cell.
    ShowRowEditor(row, false);

    SetItemText(row, kValueColumn, QString::number(value));
    // For example, lower 0 and upper 100 give the range cell "0 ～ 100".
    SetItemText(row, 2, StrFormat("%d ～ %d", lower, upper));
    SetItemText(row, 3, unit);
}

bool CUsabilityListCtrl::ReadAll()
{
    for (int row = 0; row < m_arrEditors.size(); ++row) {
        CEditUsability* editor = m_arrEditors.at(row);
        if (!editor->ReadDataFromRegister())
            return false;
        // After the read, the cell takes the editor's text, so the list shows what the editor now
        // holds.
        SetItemText(row, kValueColumn, editor->text());
    }
    return true;
}

bool CUsabilityListCtrl::WriteAll()
{
    for (CEditUsability* editor : std::as_const(m_arrEditors)) {
        if (!editor->WriteDataToRegister())
            return false;
    }
    return true;
}

QList<CUsabilityListCtrl::RegisterRow> CUsabilityListCtrl::RegisterRows() const
{
    QList<RegisterRow> rows;
    for (const CEditUsability* editor : m_arrEditors) {
        RegisterRow row;
        row.address = editor->m_address;
        row.pair = editor->IsDoubleRegister();
        // A cell without a number ("--" after a failed read, also once its
        // editor opened on it) holds no value: 0 is none of the drive's.
        static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]"));
        // An empty value after SetRowUnread, or "--", fails this match, so known is false whatever
        // TextValue stores.
        row.known = number.match(editor->m_currentValue).hasMatch();
        valuecheck::TextValue(editor->m_currentValue, &row.value);
        rows.append(row);
    }
    return rows;
}

void CUsabilityListCtrl::SetRowValue(int row, int value)
{
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    editor->m_currentValue = QString::number(value);
    editor->setText(editor->m_currentValue);
    SetItemText(row, kValueColumn, editor->m_currentValue);
}

void CUsabilityListCtrl::SetRowUnread(int row)
{
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    // With m_currentValue empty, RegisterRows reports this row as not known.
    editor->m_currentValue.clear();
    editor->clear();
    SetItemText(row, kValueColumn, QStringLiteral("--"));
}

void CUsabilityListCtrl::SetWriteRunner(CEditUsability::WriteRunner runner)
{
    m_writeRunner = std::move(runner);
    for (CEditUsability* editor : std::as_const(m_arrEditors))
        editor->SetWriteRunner(m_writeRunner);
}

CEditUsability* CUsabilityListCtrl::Editor(int row) const
{
    return row >= 0 && row < m_arrEditors.size() ? m_arrEditors.at(row) : nullptr;
}

void CUsabilityListCtrl::ShowRowEditor(int row, bool show)
{
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    // The editor is placed on the cell even when it stays hidden, so a later show opens it where
    // the cell now is.
    editor->setGeometry(visualRect(model()->index(row, kValueColumn)));
    if (!show) {
        editor->hide();
        return;
    }
    const QString cellText = GetItemText(row, kValueColumn);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    // The text comes from the cell, so an unread row opens showing "--", which RegisterRows then
    // counts as not known.
    editor->setText(cellText);
    editor->selectAll();
    editor->m_currentValue = cellText;
}

bool CUsabilityListCtrl::BeginEdit(const QPoint& viewportPos)
{
    if (!m_bEditable)
        return false;
    // HitCell fills the edit row and column. A hit outside the value column still returns true but
    // opens no editor.
    if (!HitCell(viewportPos, m_nEditRow, m_nEditSubItem))
        return false;
    if (m_nEditSubItem == kValueColumn) {
        m_strEditText = GetItemText(m_nEditRow, kValueColumn);
        ShowRowEditor(m_nEditRow, true);
    }
    return true;
}

void CUsabilityListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // When no edit begins, the event is consumed and the base table never sees the double-click.
    if (!BeginEdit(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

void CUsabilityListCtrl::OnUsabilityEditDone(int row, bool written)
{
    // The editor's own row, whatever was double-clicked since.
    CEditUsability* editor = Editor(row);
    if (!editor)
        return;
    SetItemText(row, kValueColumn, editor->text());
    editor->hide();
    if (written)
        SetCheck(row, true);
    viewport()->update();
}
